// SPDX-License-Identifier: MIT
// Preloaded into each program of a 32-bit cross build that runs under
// qemu-user (the emulator's -E LD_PRELOAD=...). The emulator gives a 32-bit
// program all of its 4 GiB and, once the memory below its first mappings is
// taken, places new mappings at the top. AddressSanitizer for 32-bit ARM
// knows memory up to 3 GiB only, as under the phone's kernel, which keeps
// the top gigabyte for itself: a write up there is reported as an unknown
// crash, and the report itself fails. This reserves the top gigabyte
// (inaccessible, no memory behind it) before the program maps anything
// itself, so that the emulator places mappings where the phone's kernel does.
// A program without the sanitizers (the game of a tree built without them)
// is left with all of its addresses.
#include <dlfcn.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace {

// The kernel's part of a 32-bit ARM process's addresses, from a piece below
// it, where the phone's kernel puts the stack: AddressSanitizer looks at the
// end of a mapping too, and one that ended on the line would end beyond the
// memory it knows. The emulator's page of kernel helpers lies at the end.
constexpr std::uintptr_t piece = 1u << 20;
constexpr std::uintptr_t kernelStart = 0xc0000000u - piece;
constexpr std::uintptr_t helpersPage = 0xffff0000u;

// Reserves [start, end) where it is free; false where any of it is not.
bool reserve(std::uintptr_t start, std::uintptr_t end)
{
    void* wanted = reinterpret_cast<void*>(start);
    // A hint, not MAP_FIXED: a part that is mapped already stays as it is.
    void* got
        = mmap(wanted, end - start, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (got == wanted)
        return true;
    if (got != MAP_FAILED)
        munmap(got, end - start);
    return false;
}

__attribute__((constructor)) void reserveKernelAddresses()
{
    const bool sanitized = dlsym(RTLD_DEFAULT, "__asan_init") != nullptr;
    if (sanitized && !reserve(kernelStart, helpersPage)) {
        for (std::uintptr_t at = kernelStart; at < helpersPage; at += piece)
            reserve(at, at + piece);
    }
    // The programs this one starts are started through the emulator again
    // when they are of the build, or are this machine's own, which cannot
    // load a library for ARM.
    unsetenv("LD_PRELOAD");
}

} // namespace
