/*
 * Asks the X server directly for the size of the window a host embedded the plug-in's window in.
 * Xlib is loaded at run time on first use and kept, with one display connection, in a static for
 * all later calls; a missing library, symbol, display or parent yields an empty result.
 */
#include "editor/NativeParentSize.h"

#include <dlfcn.h>

#include <memory>
#include <mutex>

namespace tessmark
{

namespace
{
/** Xlib, loaded as JUCE loads it, on a connection of its own for the life of the plug-in. */
class ParentQuery
{
public:
    ParentQuery()
    {
        // RTLD_LOCAL keeps Xlib's symbols out of the global namespace.
        library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (library == nullptr)
            return;
        auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(library, "XOpenDisplay"));
        queryTree = reinterpret_cast<QueryTree>(dlsym(library, "XQueryTree"));
        getGeometry = reinterpret_cast<GetGeometry>(dlsym(library, "XGetGeometry"));
        free = reinterpret_cast<int (*)(void*)>(dlsym(library, "XFree"));
        // The display is opened only when all four functions resolved, so a non-null display means
        // every pointer can be called.
        if (open != nullptr && queryTree != nullptr && getGeometry != nullptr && free != nullptr)
            display = open(nullptr);
    }
    ~ParentQuery()
    {
        if (display != nullptr)
            if (auto close = reinterpret_cast<int (*)(void*)>(dlsym(library, "XCloseDisplay")))
                close(display);
        if (library != nullptr)
            dlclose(library);
    }
    ParentQuery(const ParentQuery&) = delete;
    ParentQuery& operator=(const ParentQuery&) = delete;

    std::optional<juce::Rectangle<int>> parentArea(unsigned long window)
    {
        if (display == nullptr || window == 0)
            return {};
        unsigned long root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (queryTree(display, window, &root, &parent, &children, &count) == 0)
            return {};
        // XQueryTree allocates the child list; it is freed at once since only the parent is
        // needed.
        if (children != nullptr)
            free(children);
        // A window whose parent is the root is top-level, not embedded, so there is no host area.
        if (parent == 0 || parent == root)
            return {};
        unsigned long geometryRoot = 0;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        if (getGeometry(display, parent, &geometryRoot, &x, &y, &width, &height, &border, &depth) == 0)
            return {};
        // Only the size is kept; the parent's position and border are dropped, so the rectangle
        // sits at the origin.
        return juce::Rectangle<int>(static_cast<int>(width), static_cast<int>(height));
    }

private:
    using QueryTree = int (*)(void*, unsigned long, unsigned long*, unsigned long*, unsigned long**, unsigned int*);
    using GetGeometry = int (*)(void*, unsigned long, unsigned long*, int*, int*, unsigned int*, unsigned int*,
                                unsigned int*, unsigned int*);

    void* library = nullptr;
    void* display = nullptr;
    QueryTree queryTree = nullptr;
    GetGeometry getGeometry = nullptr;
    int (*free)(void*) = nullptr;
};
} // namespace

std::optional<juce::Rectangle<int>> nativeParentArea(const juce::Component& embedded)
{
    auto* peer = embedded.getPeer();
    if (peer == nullptr)
        return {};
    static std::once_flag once;
    static std::unique_ptr<ParentQuery> query;
    // call_once makes exactly one caller build the query even when first calls race.
    std::call_once(once, [] { query = std::make_unique<ParentQuery>(); });
    return query->parentArea(reinterpret_cast<unsigned long>(peer->getNativeHandle()));
}

} // namespace tessmark
