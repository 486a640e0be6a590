// SPDX-License-Identifier: MIT
// The top-level windows that a process shows on an X server, found through
// Xlib in-process: what the end-to-end tests and the start benchmark watch.
// Xlib only, no toolkit.
#ifndef MORVANE_TESTS_SUPPORT_XWINDOWS_H
#define MORVANE_TESTS_SUPPORT_XWINDOWS_H

#include <X11/Xlib.h>

#include <sys/types.h>
#include <vector>

namespace xwindows {

// The root's children whose _NET_WM_PID is pid, in stacking order (bottom
// first), mapped or not. With no window manager running, these are the
// process's top-level windows.
std::vector<Window> windowsOf(Display* display, pid_t pid);

} // namespace xwindows

#endif
