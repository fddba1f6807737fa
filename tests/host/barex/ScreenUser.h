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

    void moveTo(int x, int y);
    void click(int x, int y, unsigned int button = 1);
    void pressKey(unsigned long keysym);

    static constexpr unsigned long escape = 0xff1b, enter = 0xff0d, down = 0xff54;

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};

} // namespace tessmark::test
