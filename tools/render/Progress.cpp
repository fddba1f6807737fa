/*
 * ProgressBar redraws one stderr line in place by starting it with a carriage return. After its
 * first draw, update is skipped until 100 ms have passed. finish erases the line and clears drawn,
 * so the next update draws at once, and the destructor calls finish. Whether anything is drawn is
 * fixed at construction by whether stderr is a terminal.
 */
#include "Progress.h"

#include <cstdio>
#include <unistd.h>

namespace tessmark::render
{
namespace
{
constexpr int kBarWidth = 30;
constexpr juce::uint32 kRedrawIntervalMs = 100;
} // namespace

bool ProgressBar::stderrIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

ProgressBar::ProgressBar(juce::String labelText) : label(std::move(labelText)), enabled(stderrIsTerminal()) {}

ProgressBar::~ProgressBar()
{
    finish();
}

void ProgressBar::update(double fraction)
{
    if (!enabled)
        return;
    const auto now = juce::Time::getMillisecondCounter();
    // Unsigned subtraction keeps the elapsed time correct even when the millisecond counter wraps
    // past its maximum.
    if (drawn && now - lastDrawMs < kRedrawIntervalMs)
        return;
    lastDrawMs = now;
    drawn = true;

    const double f = juce::jlimit(0.0, 1.0, fraction);
    // Out-of-range fractions are clamped first; 0.5 gives 15 '#' and 15 '.', shown as " 50%".
    const int filled = juce::roundToInt(f * kBarWidth);
    const auto line = "\r" + label.substring(0, 40) + " [" + juce::String::repeatedString("#", filled) +
                      juce::String::repeatedString(".", kBarWidth - filled) + "] " +
                      juce::String(juce::roundToInt(f * 100.0)).paddedLeft(' ', 3) + "%";
    std::fputs(line.toRawUTF8(), stderr);
    std::fflush(stderr);
}

void ProgressBar::finish()
{
    if (!drawn)
        return;
    std::fputs("\r\033[K", stderr); // erase the line: what follows starts clean
    std::fflush(stderr);
    drawn = false;
}

} // namespace tessmark::render
