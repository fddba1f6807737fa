/*
 * Runs one HTTP GET for the news on its own thread, cancellable through threadShouldExit. The
 * parsed items are published with a release store that isFetchFinished reads with acquire. A
 * process-wide test certificate bundle has its own lock because a test may set it while a thread
 * reads it.
 */
#include "news/KX_NewsfeedThread.h"

#include "news/NewsAnswer.h"
#include "news/NewsHttp.h"
#include "news/NewsRequest.h"

namespace tessmark
{
namespace
{
juce::CriticalSection& bundleLock()
{
    static juce::CriticalSection lock;
    return lock;
}

juce::File& bundleOverride()
{
    static juce::File bundle;
    return bundle;
}

/** Only reached when the thread does not answer its exit request, which a running request does
    within newsservice::kCancelPollMs. */
constexpr int kStopTimeoutMs = 14000;
} // namespace

KX_NewsfeedThread::KX_NewsfeedThread() : juce::Thread("Newsfeed Thread") {}

KX_NewsfeedThread::~KX_NewsfeedThread()
{
    stop();
}

void KX_NewsfeedThread::stop()
{
    stopThread(kStopTimeoutMs);
}

void KX_NewsfeedThread::setCertificateBundleForTesting(const juce::File& bundle)
{
    const juce::ScopedLock sl(bundleLock());
    bundleOverride() = bundle;
}

void KX_NewsfeedThread::run()
{
    HttpOptions options;
    // The request checks this between waits, so stopThread ends it within kCancelPollMs.
    options.shouldCancel = [this] { return threadShouldExit(); };
    {
        const juce::ScopedLock sl(bundleLock());
        options.caBundle = bundleOverride();
    }

    const auto answer = httpGet(makeNewsRequest(settings), options);
    if (answer.complete)
        newsItems = parseNewsAnswer(answer.statusCode, answer.body, settings.pluginNewsTag);

    // This is set last and on failure too: a reader that sees true sees the finished list, and the
    // processor stops polling.
    fetchFinished.store(true, std::memory_order_release);
}

} // namespace tessmark
