#include "editor/DecayWorker.h"

namespace tessmark
{
namespace
{
/** Closing the editor waits at most this long; a render stops within a block, far sooner. */
constexpr int kStopTimeoutMs = 2000;
} // namespace

DecayWorker::DecayWorker() : juce::Thread("Kelvane decay display")
{
    startThread(juce::Thread::Priority::low);
}

DecayWorker::~DecayWorker()
{
    signalThreadShouldExit();
    notify();
    stopThread(kStopTimeoutMs);
}

void DecayWorker::request(const DecaySettings& settings)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (lastRequested == settings)
            return;
        lastRequested = settings;
        pending = settings;
        generation.fetch_add(1, std::memory_order_release);
    }
    notify();
}

std::shared_ptr<const DecayResult> DecayWorker::takeResult()
{
    const std::lock_guard<std::mutex> guard(lock);
    return std::exchange(finished, nullptr);
}

bool DecayWorker::isBusy() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return pending.has_value() || rendering.load();
}

void DecayWorker::run()
{
    while (!threadShouldExit())
    {
        std::optional<DecaySettings> job;
        uint32_t jobGeneration = 0;
        {
            const std::lock_guard<std::mutex> guard(lock);
            job = std::exchange(pending, std::nullopt);
            jobGeneration = generation.load(std::memory_order_acquire);
            rendering = job.has_value();
        }
        if (!job)
        {
            wait(-1);
            continue;
        }

        const auto stale = [this, jobGeneration]
        { return threadShouldExit() || generation.load(std::memory_order_acquire) != jobGeneration; };
        auto summary = renderer.render(*job, stale);
        if (summary)
        {
            auto result = std::make_shared<DecayResult>(DecayResult{*job, std::move(*summary)});
            const std::lock_guard<std::mutex> guard(lock);
            finished = std::move(result);
        }
        rendering = false;
    }
    // The processor and its memories go with the editor, on this thread, not the message thread.
    renderer.release();
}

} // namespace tessmark
