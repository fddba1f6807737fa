// Xvfb runs without a window manager, so the atoms a window manager would have created do not exist.
// JUCE then sets a window property with atom 0 on undecorated top-level windows (alerts, the save
// dialog) and Xlib ends the process. Creating the atoms before JUCE opens the display (this runs
// before main) gives the tests the server a desktop has.
#include <dlfcn.h>

#include <initializer_list>

namespace
{
struct WindowManagerAtoms
{
    WindowManagerAtoms()
    {
        void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (x11 == nullptr)
            return;
        using OpenDisplay = void* (*)(const char*);
        using InternAtom = unsigned long (*)(void*, const char*, int);
        auto open = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
        auto intern = reinterpret_cast<InternAtom>(dlsym(x11, "XInternAtom"));
        if (open != nullptr && intern != nullptr)
        {
            if (void* display = open(nullptr))
            {
                for (const char* name :
                     {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                      "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"})
                    intern(display, name, 0);
                // Never closed: an X server that loses its last client resets, and its atoms with it.
            }
        }
    }
};

const WindowManagerAtoms atoms;
} // namespace
