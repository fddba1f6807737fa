#include "editor/DecayWorker.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

namespace tessmark
{

class DecayWorker::Thread : public juce::Thread
{
public:
    Thread() : juce::Thread("Kelvane decay display") {}

    void run() override;

    mutable std::mutex lock;
    std::optional<DecaySettings> pending;
    std::optional<DecaySettings> lastRequested;
    std::shared_ptr<const DecayResult> finished;
    std::atomic<uint32_t> generation{0};
    std::atomic<bool> rendering{false};

private:
    DecayRenderer renderer; // this thread's alone
};

namespace
{
/** How long closing the editor waits for its worker before leaving it to finish alone. */
constexpr int kCloseWaitMs = 1;

/** Workers whose editor closed while they were busy. Each ends within a block of its render, or once
    its processor is built; the list is pruned as workers are added and joined when the library goes,
    so no thread outlives the code it runs. */
class RetiredWorkers
{
public:
    ~RetiredWorkers()
    {
        for (auto& thread : threads)
            thread->stopThread(-1);
    }

    void add(std::unique_ptr<DecayWorker::Thread> thread)
    {
        const std::lock_guard<std::mutex> guard(lock);
        threads.erase(std::remove_if(threads.begin(), threads.end(),
                                     [](const auto& t) { return !t->isThreadRunning(); }),
                      threads.end());
        threads.push_back(std::move(thread));
    }

private:
    std::mutex lock;
    std::vector<std::unique_ptr<DecayWorker::Thread>> threads;
};

RetiredWorkers& retiredWorkers()
{
    static RetiredWorkers retired;
    return retired;
}
} // namespace

DecayWorker::DecayWorker() : thread(std::make_unique<Thread>())
{
    retiredWorkers(); // built before any worker, so it is destroyed after them all
    thread->startThread(juce::Thread::Priority::low);
}

DecayWorker::~DecayWorker()
{
    thread->signalThreadShouldExit();
    thread->notify();
    if (!thread->waitForThreadToExit(kCloseWaitMs))
        retiredWorkers().add(std::move(thread));
}

void DecayWorker::request(const DecaySettings& settings)
{
    {
        const std::lock_guard<std::mutex> guard(thread->lock);
        if (thread->lastRequested == settings)
            return;
        thread->lastRequested = settings;
        thread->pending = settings;
        thread->generation.fetch_add(1, std::memory_order_release);
    }
    thread->notify();
}

std::shared_ptr<const DecayResult> DecayWorker::takeResult()
{
    const std::lock_guard<std::mutex> guard(thread->lock);
    return std::exchange(thread->finished, nullptr);
}

bool DecayWorker::isBusy() const
{
    const std::lock_guard<std::mutex> guard(thread->lock);
    return thread->pending.has_value() || thread->rendering.load();
}

void DecayWorker::Thread::run()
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
    // The processor and its memories go on this thread, not the message thread.
    renderer.release();
}

} // namespace tessmark
