#pragma once

#include "editor/DecayRenderer.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace tessmark
{

/** A finished decay picture and the settings it was rendered for. */
struct DecayResult
{
    DecaySettings settings;
    analysis::DecaySummary summary;
};

/** The decay display's renderer on a low-priority thread of its own, started with the editor. Only the
    newest request is rendered; a newer one, or the editor closing, abandons a render within one block.
    The message thread hands requests over and takes results under a lock that guards a few pointers,
    never a render, and closing does not wait for the thread: one still busy (building its processor,
    which it cannot leave half-built) finishes on its own, and is joined at the latest when the library
    is unloaded. */
class DecayWorker
{
public:
    DecayWorker();
    ~DecayWorker();
    DecayWorker(const DecayWorker&) = delete;
    DecayWorker& operator=(const DecayWorker&) = delete;

    /** Renders these settings next, dropping any older request; nothing when they are the ones asked for
        last. */
    void request(const DecaySettings& settings);
    /** The newest finished result, once; null when there is nothing new. */
    std::shared_ptr<const DecayResult> takeResult();
    /** True while a request waits or renders. */
    bool isBusy() const;

    class Thread;

private:
    std::unique_ptr<Thread> thread;
};

} // namespace tessmark
