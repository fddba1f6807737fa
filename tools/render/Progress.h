#pragma once

#include <juce_core/juce_core.h>

namespace tessmark::render
{

/** A one-line progress bar on stderr, redrawn at most ten times a second. It draws nothing unless
    stderr is a terminal, so logs and pipes stay clean. */
class ProgressBar
{
public:
    explicit ProgressBar(juce::String label);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    /** fraction 0..1 */
    void update(double fraction);
    /** Clears the line. */
    void finish();

    static bool stderrIsTerminal();

private:
    juce::String label;
    bool enabled;
    bool drawn = false;
    juce::uint32 lastDrawMs = 0;
};

} // namespace tessmark::render
