// What the editor costs a host: the time from createEditor to a first painted frame on screen, and the
// processor time an open editor uses while nothing changes. Run under a display (xvfb-run works):
//   kelvane_editor_bench [seconds idle, default 10]
#include "core/KelvaneAudioProcessor.h"
#include "core/PluginSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t)
    { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

/** Opens the editor on the desktop, as a host does, and paints it once; milliseconds. */
double openOnce(tessmark::KelvaneAudioProcessor& processor,
                std::unique_ptr<juce::AudioProcessorEditor>& editor)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    editor.reset(processor.createEditor());
    editor->addToDesktop(juce::ComponentPeer::windowIsTemporary);
    editor->setVisible(true);
    (void)editor->createComponentSnapshot(editor->getLocalBounds()); // a whole frame drawn
    return juce::Time::getMillisecondCounterHiRes() - start;
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const double idleSeconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 10.0;

    // Settings and presets in a folder of their own, with the factory bank as a user would have it.
    const auto root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getNonexistentChildFile("kelvane-bench", "");
    tessmark::PluginSettings::setRootOverrideForTesting(root);
    auto processor = std::make_unique<tessmark::KelvaneAudioProcessor>();
    processor->setPlayConfigDetails(2, 2, 48000.0, 256);
    processor->prepareToPlay(48000.0, 256);

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::vector<double> opens;
    for (int i = 0; i < 11; ++i)
    {
        opens.push_back(openOnce(*processor, editor));
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        editor.reset();
    }
    const double first = opens.front();
    std::sort(opens.begin() + 1, opens.end());
    std::printf("editor open, first in the process: %.1f ms\n", first);
    std::printf("editor open, median of the next 10: %.1f ms (worst %.1f ms)\n", opens[5], opens.back());

    openOnce(*processor, editor);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(500);
    const auto cpuStart = cpuSeconds();
    const auto wallStart = juce::Time::getMillisecondCounterHiRes();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(static_cast<int>(idleSeconds * 1000.0));
    const auto cpu = cpuSeconds() - cpuStart;
    const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) * 0.001;
    std::printf("idle editor (%.0f s, 50 ms tick, no audio): %.2f %% of one core\n", wall,
                100.0 * cpu / wall);

    editor.reset();
    processor.reset();
    tessmark::PluginSettings::setRootOverrideForTesting({});
    root.deleteRecursively();
    return 0;
}
