#pragma once

#include "news/NewsItem.h"
#include "news/NewsService.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

namespace tessmark
{

/** "Newsfeed Thread": one request to the news service and the parsing of its answer, then it ends.
    There is no retry; a failed fetch leaves no items for the life of the instance. */
class KX_NewsfeedThread : public juce::Thread
{
public:
    KX_NewsfeedThread();
    ~KX_NewsfeedThread() override;

    /** Before startThread. */
    void setService(const NewsServiceSettings& service) { settings = service; }

    /** Asks the thread to end and waits for it. A request in progress notices within a fraction of a
        second, so a host that closes an instance never waits for the network. */
    void stop();

    /** Once true, getNewsItems no longer changes. */
    bool isFetchFinished() const noexcept { return fetchFinished.load(std::memory_order_acquire); }
    const std::vector<NewsItem>& getNewsItems() const noexcept { return newsItems; }

    /** Makes https trust only the certificates in this file (tests serve from this machine with a
        certificate of their own). Verification itself is never switched off. Empty: the system's. */
    static void setCertificateBundleForTesting(const juce::File& bundle);

    void run() override;

private:
    NewsServiceSettings settings;
    std::vector<NewsItem> newsItems;
    std::atomic<bool> fetchFinished{false};

    JUCE_DECLARE_NON_COPYABLE(KX_NewsfeedThread)
};

} // namespace tessmark
