#pragma once

#include "news/KX_NewsfeedThread.h"
#include "news/NewsItem.h"
#include "news/NewsService.h"

#include <juce_events/juce_events.h>

#include <vector>

namespace tessmark
{

/** The news of one instance: starts the fetch, waits on the message thread until it has finished,
    then compares the items with "newsfeed.xml", which remembers what the user has already seen and
    which all instances share. Message thread only; the fetch runs on its own thread. */
class KX_NewsfeedProcessor : private juce::Timer
{
public:
    KX_NewsfeedProcessor() = default;
    /** The poll stops first, then the thread; neither waits for the network. */
    ~KX_NewsfeedProcessor() override;

    /** Fetches from the service and keeps the read states in `storeFile`. Once per instance. */
    void start(const juce::File& storeFile, const NewsServiceSettings& service);

    /** The user has seen the news: every current item is stored as read. */
    void markAllRead();

    bool isStarted() const noexcept { return started; }
    /** The first store update after the fetch is done; the lists below mean nothing before. */
    bool isStoreLoaded() const noexcept { return storeLoaded; }
    const std::vector<NewsItem>& getNewsItems() const noexcept { return newsItems; }
    const std::vector<NewsReadState>& getStoredStates() const noexcept { return storedStates; }
    /** Fetched items whose stored state is missing or unread: what the menu shows as unread. */
    int getUnreadCount() const noexcept { return unreadCount; }
    bool hasUnreadNews() const noexcept { return hasUnread; }
    const juce::File& getStoreFile() const noexcept { return newsfeedFile; }

    static constexpr const char* kRootTag = "NEWSFEED";
    static constexpr const char* kItemTag = "NEWS_ITEM";

private:
    void timerCallback() override;
    void updateStore();
    bool writeStore(bool allRead);
    void loadStoredStates();
    int countUnread() const;

    juce::CriticalSection lock;
    KX_NewsfeedThread thread;
    std::vector<NewsItem> newsItems;
    std::vector<NewsReadState> storedStates;
    juce::File newsfeedFile;
    int unreadCount = 0;
    bool hasUnread = false;
    bool storeLoaded = false;
    bool started = false;

    JUCE_DECLARE_NON_COPYABLE(KX_NewsfeedProcessor)
};

} // namespace tessmark
