#pragma once

#include <memory>

namespace tessmark::test
{

/** A user at the X server's keyboard and mouse (through XTest), who also counts the windows shown on
    the screen. It has its own connection; it creates no atom. */
class ScreenUser
{
public:
    ScreenUser();
    ~ScreenUser();
    ScreenUser(const ScreenUser&) = delete;
    ScreenUser& operator=(const ScreenUser&) = delete;

    /** False without a display or without the XTest library. */
    bool isReady() const noexcept;

    /** Top-level windows that are shown, whoever made them (pop-ups included). */
    int countShownWindows();

    /** A sum over the pixels of an area of the screen, to tell whether what is drawn there changed
        (a menu the editor opens inside its own window makes no new window). */
    unsigned long long checksum(int x, int y, int width, int height);

    void moveTo(int x, int y);
    void click(int x, int y, unsigned int button = 1);
    void pressKey(unsigned long keysym);

    static constexpr unsigned long escape = 0xff1b;

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};

} // namespace tessmark::test
