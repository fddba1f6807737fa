/*
 * Acts as a user at the X server through XTest functions looked up at run time, and reads back
 * what the screen shows. The Connection opens libXtst, resolves the motion, button and key
 * functions, and opens its own display only when all three are found; isReady reports whether that
 * display exists, and every other method uses it unchecked, so callers test isReady first. Each
 * action ends with XSync, so the server has handled it before the caller pumps its message loop.
 */
#include "ScreenUser.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

namespace tessmark::test
{

/** XTest is loaded at run time (the library is there wherever xdotool or the X utilities are; its
    development files need not be). */
struct ScreenUser::Connection
{
    using Motion = int (*)(::Display*, int, int, int, unsigned long);
    using ButtonOrKey = int (*)(::Display*, unsigned int, int, unsigned long);

    Connection()
    {
        // With RTLD_LOCAL the library's symbols stay out of the global namespace; when loading
        // fails every pointer stays null and isReady is false.
        xtest = dlopen("libXtst.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (xtest == nullptr)
            return;
        motion = reinterpret_cast<Motion>(dlsym(xtest, "XTestFakeMotionEvent"));
        button = reinterpret_cast<ButtonOrKey>(dlsym(xtest, "XTestFakeButtonEvent"));
        key = reinterpret_cast<ButtonOrKey>(dlsym(xtest, "XTestFakeKeyEvent"));
        // A non-null display therefore means all three XTest pointers can be called.
        if (motion != nullptr && button != nullptr && key != nullptr)
            display = XOpenDisplay(nullptr);
    }
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay(display);
        if (xtest != nullptr)
            dlclose(xtest);
    }

    void* xtest = nullptr;
    ::Display* display = nullptr;
    Motion motion = nullptr;
    ButtonOrKey button = nullptr, key = nullptr;
};

ScreenUser::ScreenUser() : connection(std::make_unique<Connection>()) {}
ScreenUser::~ScreenUser() = default;

bool ScreenUser::isReady() const noexcept
{
    return connection->display != nullptr;
}

int ScreenUser::countShownWindows()
{
    auto* display = connection->display;
    // Flushing first means windows mapped or unmapped by requests already sent are counted.
    XSync(display, False);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return 0;
    int shown = 0;
    // Only the root's direct children are looked at, and a child counts only while viewable, so a
    // hidden window made with the editor is left out.
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable)
            ++shown;
    }
    if (children != nullptr)
        XFree(children);
    return shown;
}

unsigned long long ScreenUser::checksum(int x, int y, int width, int height)
{
    auto* display = connection->display;
    XSync(display, False);
    auto* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned int>(width),
                            static_cast<unsigned int>(height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;
    unsigned long long sum = 0;
    // Every second pixel of every second row is folded in with a multiply-by-31 hash: pixels a
    // then b give a*31+b.
    for (int row = 0; row < height; row += 2)
        for (int column = 0; column < width; column += 2)
            sum = sum * 31 + XGetPixel(image, column, row);
    XDestroyImage(image);
    return sum;
}

void ScreenUser::moveTo(int x, int y)
{
    // Screen -1 means the current screen; a delay of 0 sends the motion at once.
    connection->motion(connection->display, -1, x, y, 0);
    XSync(connection->display, False);
}

void ScreenUser::click(int x, int y, unsigned int whichButton)
{
    moveTo(x, y);
    connection->button(connection->display, whichButton, True, 0);
    connection->button(connection->display, whichButton, False, 0);
    XSync(connection->display, False);
}

void ScreenUser::pressKey(unsigned long keysym)
{
    // The keysym becomes the keycode under the server's current keyboard map, then is pressed and
    // released.
    const auto code = XKeysymToKeycode(connection->display, keysym);
    connection->key(connection->display, code, True, 0);
    connection->key(connection->display, code, False, 0);
    XSync(connection->display, False);
}

} // namespace tessmark::test
