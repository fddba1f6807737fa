#pragma once

#include "editor/DecayRenderer.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace tessmark
{

/** A finished decay picture and the settings it was rendered for. */
struct DecayResult
{
    DecaySettings settings;
    analysis::DecaySummary summary;
};

/** The decay display's renderer on a low-priority thread of its own, alive while the editor is. Only
    the newest request is rendered; a newer one, or the editor closing, abandons a render within one
    block. The message thread hands requests over and takes results under a lock that guards two
    pointers, never a render. */
class DecayWorker : private juce::Thread
{
public:
    DecayWorker();
    /** Stops the render under way (within a block) and frees its processor. */
    ~DecayWorker() override;

    /** Renders these settings next, dropping any older request; nothing when they are the ones asked for
        last. */
    void request(const DecaySettings& settings);
    /** The newest finished result, once; null when there is nothing new. */
    std::shared_ptr<const DecayResult> takeResult();
    /** True while a request waits or renders. */
    bool isBusy() const;

private:
    void run() override;

    mutable std::mutex lock;
    std::optional<DecaySettings> pending;
    std::optional<DecaySettings> lastRequested;
    std::shared_ptr<const DecayResult> finished;
    std::atomic<uint32_t> generation{0};
    std::atomic<bool> rendering{false};
    DecayRenderer renderer; // the worker thread's alone
};

} // namespace tessmark
