// What the editor costs a host: the time from createEditor to a first painted frame on screen, the
// processor time an open editor uses while nothing changes, and what its decay display's renders cost.
// Run under a display (xvfb-run works):
//   kelvane_editor_bench [seconds idle, default 10]
#include "core/KelvaneAudioProcessor.h"
#include "core/PluginSettings.h"
#include "editor/DecayRenderer.h"
#include "editor/DecayWorker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <malloc.h>
#include <sys/resource.h> // RUSAGE_THREAD needs _GNU_SOURCE, which g++ defines

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
double cpuSeconds(int who = RUSAGE_SELF)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t)
    { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Cost
{
    double wallMs, cpuMs, messageThreadMs;
};

/** Opens the editor on the desktop, as a host does, and paints it once. */
Cost openOnce(tessmark::KelvaneAudioProcessor& processor, std::unique_ptr<juce::AudioProcessorEditor>& editor)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto cpuStart = cpuSeconds();
    const auto threadStart = cpuSeconds(RUSAGE_THREAD);
    editor.reset(processor.createEditor());
    editor->addToDesktop(juce::ComponentPeer::windowIsTemporary);
    editor->setVisible(true);
    (void)editor->createComponentSnapshot(editor->getLocalBounds()); // a whole frame drawn
    return {juce::Time::getMillisecondCounterHiRes() - start, (cpuSeconds() - cpuStart) * 1000.0,
            (cpuSeconds(RUSAGE_THREAD) - threadStart) * 1000.0};
}

} // namespace

namespace juce
{
// JUCE's own step of its message loop: waits for the next event (timers included) and dispatches it.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
/** Share of one core the process spends while the message loop waits for events that long, as in a
    host's loop (runDispatchLoopUntil would poll every millisecond instead). */
double idleLoad(double seconds)
{
    const auto cpuStart = cpuSeconds();
    const auto wallStart = juce::Time::getMillisecondCounterHiRes();
    const auto end = wallStart + seconds * 1000.0;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue(false);
    const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) * 0.001;
    return 100.0 * (cpuSeconds() - cpuStart) / wall;
}

void settle()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
}
} // namespace

namespace
{
/** Bytes the allocator hands out now. */
double heapMegabytes()
{
    return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

/** The decay display's work per update: one render of a preset's impulse response and its analysis, on
    the calling thread as the display's worker runs it; its memory while the editor is open and after;
    and how long closing the editor waits for a render under way. */
void decayDisplayCost()
{
    const auto presets = juce::File(KELVANE_FACTORY_PRESETS);
    const char* longest[] = {"Ambient/Deep Space.aup",    "Shimmer/Frozen Shimmer.aup",
                             "Ambient/Endless Cloud.aup", "Special FX/Whispering Choir.aup",
                             "Ambient/Cathedral.aup",     "Halls/Concert Hall.aup"};
    constexpr int kRounds = 5;
    std::printf("decay display, one update (render and analysis, processor time of the worker's thread, "
                "median of %d):\n",
                kRounds);
    for (const double rate : {48000.0, 96000.0})
        for (const bool hq : {false, true})
            for (const char* path : longest)
            {
                tessmark::KelvaneAudioProcessor source(tessmark::KelvaneAudioProcessor::Unattached{});
                if (!source.loadPresetFile(presets.getChildFile(path)))
                    continue;
                auto settings = tessmark::DecaySettings::of(source, rate);
                settings.values[tessmark::kHQ] = hq ? 1.0f : 0.0f;
                tessmark::DecayRenderer renderer;
                std::vector<double> ms;
                double seconds = 0.0, t30 = 0.0;
                for (int round = 0; round <= kRounds; ++round)
                {
                    const double start = cpuSeconds(RUSAGE_THREAD);
                    const auto summary = renderer.render(settings, {});
                    if (round > 0) // the first also builds the processor
                        ms.push_back((cpuSeconds(RUSAGE_THREAD) - start) * 1000.0);
                    seconds = summary->lengthSeconds;
                    t30 = summary->broadband.t30;
                }
                std::sort(ms.begin(), ms.end());
                std::printf("  %-34s %6.0f Hz HQ %-3s  response %5.2f s  T30 %5.2f s  %6.1f ms "
                            "(%.0f samples rendered)\n",
                            path, rate, hq ? "on" : "off", seconds, t30, ms[ms.size() / 2],
                            static_cast<double>(renderer.getSamplesProcessed()));
            }

    // Memory: a worker that has rendered the longest preset, then after it is gone.
    tessmark::KelvaneAudioProcessor source(tessmark::KelvaneAudioProcessor::Unattached{});
    source.loadPresetFile(presets.getChildFile(longest[0]));
    const auto settings = tessmark::DecaySettings::of(source, 48000.0);
    for (const double rate : {48000.0, 192000.0})
    {
        auto atRate = settings;
        atRate.sampleRate = rate;
        const double before = heapMegabytes();
        double peak = before;
        auto worker = std::make_unique<tessmark::DecayWorker>();
        worker->request(atRate);
        do
        {
            peak = std::max(peak, heapMegabytes());
            juce::Thread::sleep(1);
        } while (worker->isBusy());
        const double open = heapMegabytes();
        worker.reset();
        std::printf("decay display memory at %.0f Hz: %.1f MB while open (peak seen %.1f MB), %.1f MB after "
                    "closing\n",
                    rate, open - before, peak - before, heapMegabytes() - before);
    }

    // Closing: the message thread's wait, worst of ten, right after opening (the worker still builds its
    // processor, which it cannot leave half-built) and in the middle of a render.
    for (const int delayMs : {10, 300})
    {
        double worstMs = 0.0;
        for (int round = 0; round < 10; ++round)
        {
            auto worker = std::make_unique<tessmark::DecayWorker>();
            worker->request(settings);
            juce::Thread::sleep(delayMs + 3 * round);
            const auto start = std::chrono::steady_clock::now();
            worker.reset();
            worstMs = std::max(
                worstMs,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        std::printf("decay display, closing %d ms after opening: waits at most %.2f ms\n", delayMs, worstMs);
    }
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const double idleSeconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 10.0;

    // Settings and presets in a folder of their own.
    const auto root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getNonexistentChildFile("kelvane-bench", "");
    tessmark::PluginSettings::setRootOverrideForTesting(root);
    auto processor = std::make_unique<tessmark::KelvaneAudioProcessor>();
    processor->setPlayConfigDetails(2, 2, 48000.0, 256);
    processor->prepareToPlay(48000.0, 256);

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::vector<Cost> opens;
    for (int i = 0; i < 11; ++i)
    {
        opens.push_back(openOnce(*processor, editor));
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        editor.reset();
    }
    const auto first = opens.front();
    std::sort(opens.begin() + 1, opens.end(),
              [](const Cost& a, const Cost& b) { return a.wallMs < b.wallMs; });
    // On a busy machine the wall time waits for other processes; the message thread's own processor
    // time is what the host's GUI is held up by when the machine is free.
    std::printf("editor open, first in the process: %.1f ms (processor time %.1f ms, of it %.1f ms on the "
                "message thread)\n",
                first.wallMs, first.cpuMs, first.messageThreadMs);
    std::printf(
        "editor open, median of the next 10: %.1f ms (processor time %.1f ms, message thread %.1f ms)\n",
        opens[5].wallMs, opens[5].cpuMs, opens[5].messageThreadMs);

    // An empty window of the same size in the same loop: what JUCE and the display cost anyway.
    {
        juce::Component empty;
        empty.setSize(650, 448);
        empty.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        empty.setVisible(true);
        settle();
        std::printf("idle, an empty window (%.0f s): %.2f %% of one core\n", idleSeconds,
                    idleLoad(idleSeconds));
    }
    openOnce(*processor, editor);
    settle();
    std::printf("idle, the editor (%.0f s, 50 ms tick, no audio): %.2f %% of one core\n", idleSeconds,
                idleLoad(idleSeconds));

    editor.reset();
    decayDisplayCost();
    processor.reset();
    tessmark::PluginSettings::setRootOverrideForTesting({});
    root.deleteRecursively();
    return 0;
}
