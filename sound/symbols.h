// SPDX-License-Identifier: MIT
// A library's functions, looked up by name in a library opened at run time
// (dlopen): the sound server's client and GIO are opened so, when first
// wanted, so that the start never pays for them and a machine without them
// still runs the program.
#ifndef MORVANE_SOUND_SYMBOLS_H
#define MORVANE_SOUND_SYMBOLS_H

#include <dlfcn.h>

// Sets function to the library's function of that name (a function of a
// library that it links is found too); false when there is none.
template <typename F> bool findSymbol(void* library, const char* name, F* function)
{
    *function = reinterpret_cast<F>(dlsym(library, name));
    return *function != nullptr;
}

#endif
