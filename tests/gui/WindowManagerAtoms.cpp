// On a display without a window manager (Xvfb, where these tests run) the atoms a window manager creates
// do not exist, and JUCE asks for a desktop window's WM_STATE with that missing atom: Xlib's default
// error handler then ends the whole program. The atoms are interned here, before JUCE opens the display,
// on a connection that stays open: the server forgets its atoms when its last client leaves.
#include <dlfcn.h>

#include <initializer_list>

namespace
{
struct WindowManagerAtoms
{
    WindowManagerAtoms()
    {
        auto* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (x11 == nullptr)
            return;
        using OpenDisplay = void* (*)(const char*);
        using InternAtom = unsigned long (*)(void*, const char*, int);
        auto openDisplay = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
        auto internAtom = reinterpret_cast<InternAtom>(dlsym(x11, "XInternAtom"));
        if (openDisplay == nullptr || internAtom == nullptr)
            return;
        if (auto* display = openDisplay(nullptr))
            for (const auto* name :
                 {"WM_STATE", "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "WM_CHANGE_STATE"})
                internAtom(display, name, 0);
    }
};

[[maybe_unused]] const WindowManagerAtoms windowManagerAtoms;
} // namespace
