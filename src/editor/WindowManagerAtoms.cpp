#include "editor/WindowManagerAtoms.h"

#include <dlfcn.h>

#include <memory>
#include <mutex>

namespace tessmark
{

namespace
{
/** Xlib is loaded the way JUCE loads it, so the plug-in links no X library of its own. */
class AtomConnection
{
public:
    AtomConnection()
    {
        library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (library == nullptr)
            return;
        auto open = reinterpret_cast<OpenDisplay>(dlsym(library, "XOpenDisplay"));
        auto intern = reinterpret_cast<InternAtom>(dlsym(library, "XInternAtom"));
        auto flush = reinterpret_cast<Flush>(dlsym(library, "XSync"));
        if (open == nullptr || intern == nullptr || flush == nullptr)
            return;
        display = open(nullptr);
        if (display == nullptr)
            return;
        // Every atom JUCE looks up without creating when it opens the display: it sets WM_PROTOCOLS
        // (listing the three protocols) on every window, reads WM_STATE whenever it asks whether a
        // window is shown, and uses the others for window types, states and minimising.
        for (const char* name :
             {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"})
            intern(display, name, 0);
        flush(display, 0);
    }

    ~AtomConnection()
    {
        if (display != nullptr)
            if (auto close = reinterpret_cast<CloseDisplay>(dlsym(library, "XCloseDisplay")))
                close(display);
        if (library != nullptr)
            dlclose(library);
    }

    AtomConnection(const AtomConnection&) = delete;
    AtomConnection& operator=(const AtomConnection&) = delete;

private:
    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*)(void*);
    using InternAtom = unsigned long (*)(void*, const char*, int);
    using Flush = int (*)(void*, int);

    void* library = nullptr;
    void* display = nullptr;
};
} // namespace

void internWindowManagerAtoms()
{
    static std::once_flag once;
    static std::unique_ptr<AtomConnection> connection;
    std::call_once(once, [] { connection = std::make_unique<AtomConnection>(); });
}

} // namespace tessmark
