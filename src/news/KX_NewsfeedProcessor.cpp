/*
 * Starts the fetch thread once, polls on the message thread until it reports finished, then
 * reconciles the fetched items with the XML store of read states. updateStore creates the store if
 * it is absent, loads it and counts the unread items. markAllRead rewrites the store with every
 * current item read and then counts again from the file. All store access goes through the
 * recursive lock.
 */
#include "news/KX_NewsfeedProcessor.h"

#include "core/AtomicFile.h"
#include "core/SafeXml.h"

namespace tessmark
{

KX_NewsfeedProcessor::~KX_NewsfeedProcessor()
{
    stopTimer();
    thread.stop();
}

void KX_NewsfeedProcessor::start(const juce::File& storeFile, const NewsServiceSettings& service)
{
    // A second call is ignored, even with another file or service.
    if (started)
        return;
    started = true;
    newsfeedFile = storeFile;
    thread.setService(service);
    thread.startThread();
    startTimer(newsservice::kStorePollMs);
}

void KX_NewsfeedProcessor::timerCallback()
{
    // Only after the thread reports finished are its items stable enough to copy.
    if (!thread.isFetchFinished())
        return;
    stopTimer();
    updateStore();
}

void KX_NewsfeedProcessor::updateStore()
{
    newsItems = thread.getNewsItems();

    // A first run writes each item with its parsed flag, which is false, so every item starts as
    // unread.
    if (!newsfeedFile.existsAsFile())
    {
        const juce::ScopedLock sl(lock);
        writeStore(false);
    }
    loadStoredStates();

    // If the file still does not exist, the count stays 0 and hasUnread stays false, yet
    // storeLoaded is set so the component stops waiting.
    if (newsfeedFile.existsAsFile())
    {
        unreadCount = countUnread();
        hasUnread = unreadCount > 0;
    }
    storeLoaded = true;
}

void KX_NewsfeedProcessor::markAllRead()
{
    if (!storeLoaded)
        return;

    const juce::ScopedLock sl(lock);
    // Items present only in the old file are dropped from it, since only current items are
    // written.
    writeStore(true);
    hasUnread = false;
    // The count is recomputed from the file just written rather than assumed to be 0.
    loadStoredStates();
    if (newsfeedFile.existsAsFile())
    {
        unreadCount = countUnread();
        hasUnread = unreadCount > 0;
    }
}

bool KX_NewsfeedProcessor::writeStore(bool allRead)
{
    const juce::ScopedLock sl(lock);
    juce::XmlElement root(kRootTag);
    for (const auto& item : newsItems)
    {
        auto* entry = root.createNewChildElement(kItemTag);
        entry->setAttribute("newsID", static_cast<int>(item.newsID));
        entry->setAttribute("newsRead", allRead || item.newsRead ? 1 : 0);
        entry->setAttribute("isForThisPlugin", item.isForThisPlugin ? 1 : 0);
    }
    // Other instances read and write the same file: they see the old or the new one, never half.
    return writeXmlAtomically(root, newsfeedFile);
}

void KX_NewsfeedProcessor::loadStoredStates()
{
    const juce::ScopedLock sl(lock);
    if (!newsfeedFile.existsAsFile())
        return;

    // States are cleared only once the file exists; an unparsable file or a wrong root then leaves
    // the list empty.
    storedStates.clear();
    // Bounded: the file is shared and could be anything.
    const auto xml = safexml::parseFile(newsfeedFile);
    if (xml == nullptr || xml->getTagName() != kRootTag)
        return;

    for (const auto* child : xml->getChildIterator())
    {
        if (child->getTagName() != kItemTag)
            continue;
        storedStates.push_back({safexml::getIntAttribute(*child, "newsID", 0),
                                child->getBoolAttribute("newsRead", false),
                                child->getBoolAttribute("isForThisPlugin", false)});
    }
}

int KX_NewsfeedProcessor::countUnread() const
{
    int count = 0;
    for (const auto& item : newsItems)
    {
        const auto stored =
            std::find_if(storedStates.begin(), storedStates.end(),
                         [&](const NewsReadState& state) { return state.newsID == item.newsID; });
        // Example: items 5 and 7 with stored states {5 read} give a count of 1, since 7 has no
        // state.
        if (stored == storedStates.end() || !stored->newsRead)
            ++count;
    }
    return count;
}

} // namespace tessmark
