// SPDX-License-Identifier: MIT
// The windows of a process on an X server (see xwindows.h).
#include "xwindows.h"

#include <X11/Xatom.h>

namespace xwindows {

namespace {

// A window without the property still yields Success, but with null data, so both are tested
// before the value is read.
bool ownedBy(Display* display, Window w, Atom pidAtom, pid_t pid)
{
    Atom type;
    int format;
    unsigned long count;
    unsigned long after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(
            display, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data)
            != Success
        || data == nullptr)
        return false;
    // Xlib hands back format 32 items as unsigned longs, even where a long has 64 bits, hence the
    // cast. A property of another type comes back with a count of 0 and doesn't match.
    const bool mine = format == 32 && count == 1
        && *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid);
    XFree(data);
    return mine;
}

} // namespace

std::vector<Window> windowsOf(Display* display, pid_t pid)
{
    std::vector<Window> out;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window root = DefaultRootWindow(display);
    Window parent;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return out;
    for (unsigned int i = 0; i < count; ++i) {
        if (ownedBy(display, children[i], pidAtom, pid))
            out.push_back(children[i]);
    }
    // Xlib allocates the list and the caller frees it; it is null when the root has no children.
    if (children)
        XFree(children);
    return out;
}

} // namespace xwindows
