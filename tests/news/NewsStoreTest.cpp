// The read-state store across instances, against the test server.
#include "NewsTestServer.h"

#include "news/KX_NewsfeedProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace tessmark
{
namespace
{
using test::newsJson;
using test::newsObject;

// Each test gets its own scratch folder, and every instance in a test reads and writes the same
// store file there.
class NewsStore : public test::NewsServerSuite
{
protected:
    /** One instance's news: fetched from `answer`, compared with the shared store. */
    std::unique_ptr<KX_NewsfeedProcessor> instance(const juce::String& answer)
    {
        // Each call overwrites answer.json, so a test has to create its instances one after the
        // other.
        server->serve("answer.json", answer);
        auto news = std::make_unique<KX_NewsfeedProcessor>();
        news->start(storeFile, service("/file/answer.json"));
        EXPECT_TRUE(test::waitFor([&] { return news->isStoreLoaded(); }));
        return news;
    }

    /** "id:read" per stored entry, as the next instance will read them. */
    juce::String storedStates() const
    {
        juce::StringArray entries;
        if (const auto xml = juce::parseXML(storeFile))
            for (const auto* child : xml->getChildIterator())
                entries.add(child->getStringAttribute("newsID") + ":" +
                            child->getStringAttribute("newsRead") +
                            (child->getBoolAttribute("isForThisPlugin") ? "*" : ""));
        return entries.joinIntoString(" ");
    }

    test::ScratchFolder folder;
    juce::File storeFile = folder / "newsfeed.xml";
};

// A first run stores every fetched item unread, in answer order, with "*" marking the item tagged
// for this plugin.
TEST_F(NewsStore, FirstRunStoresEveryItemUnread)
{
    const auto news =
        instance(newsJson({newsObject(3, "news"), newsObject(2, "kelvane"), newsObject(1, "news")}));
    EXPECT_EQ(news->getUnreadCount(), 3);
    EXPECT_TRUE(news->hasUnreadNews());
    EXPECT_EQ(storedStates(), "3:0 2:0* 1:0");

    const auto text = storeFile.loadFileAsString();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE(text.contains("<NEWS_ITEM newsID=\"2\" newsRead=\"0\" isForThisPlugin=\"1\"/>"));
}

// Each case starts with no store. One instance marks the three-item list read and is destroyed at
// the end of its statement; then a second instance fetches the case's answer. Unread counts
// fetched items that are not stored as read. A new item at the head or a replaced middle item
// gives 1. Ids given as strings still match, and items with other tags are never fetched.
TEST_F(NewsStore, UnreadCountsTheFetchedItemsTheStoreHasNotSeenRead)
{
    const auto three = newsJson({newsObject(3, "news"), newsObject(2, "kelvane"), newsObject(1, "news")});
    const struct
    {
        const char* name;
        juce::String answer;
        int unread;
    } cases[] = {
        {"same list", three, 0},
        {"new item at the head",
         newsJson(
             {newsObject(4, "news"), newsObject(3, "news"), newsObject(2, "kelvane"), newsObject(1, "news")}),
         1},
        {"changed middle item",
         newsJson({newsObject(3, "news"), newsObject(7, "news"), newsObject(1, "news")}), 1},
        {"ids as strings", "[{\"id\":\"3\",\"tags\":\"news\",\"url\":\"https://a.example\"}]", 0},
        {"other tags only", newsJson({newsObject(8, "News"), newsObject(9, "otherplugin")}), 0},
        {"failed fetch", "not json", 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        storeFile.deleteFile();
        instance(three)->markAllRead();
        ASSERT_EQ(storedStates(), "3:1 2:1* 1:1");

        const auto news = instance(c.answer);
        EXPECT_EQ(news->getUnreadCount(), c.unread);
        EXPECT_EQ(news->hasUnreadNews(), c.unread > 0);
        // Comparing alone never rewrites the store: what the user saw stays seen.
        EXPECT_EQ(storedStates(), "3:1 2:1* 1:1");
    }
}

TEST_F(NewsStore, MarkingAllReadStoresTheCurrentItemsAndALaterInstanceShowsNoneUnread)
{
    auto first = instance(newsJson({newsObject(4, "news"), newsObject(3, "kelvane")}));
    first->markAllRead();
    EXPECT_EQ(first->getUnreadCount(), 0);
    EXPECT_FALSE(first->hasUnreadNews());
    EXPECT_EQ(storedStates(), "4:1 3:1*");
    ASSERT_EQ(first->getStoredStates().size(), 2u);
    EXPECT_TRUE(first->getStoredStates()[1].isForThisPlugin);

    const auto later = instance(newsJson({newsObject(4, "news"), newsObject(3, "kelvane")}));
    EXPECT_EQ(later->getUnreadCount(), 0);
}

// A store that is not valid XML, has another root, or uses deep nesting or entity definitions is
// read as empty. All three items then count as unread, and marking them read writes a new, valid
// store.
TEST_F(NewsStore, ABrokenOrHostileStoreCountsAsEmpty)
{
    const juce::String three =
        newsJson({newsObject(3, "news"), newsObject(2, "news"), newsObject(1, "news")});
    const struct
    {
        const char* name;
        juce::String content;
    } cases[] = {
        {"not XML", "newsfeed"},
        {"cut off", "<?xml version=\"1.0\"?><NEWSFEED><NEWS_ITEM newsID=\"3\" newsRead=\"1\""},
        {"another root", "<OTHER><NEWS_ITEM newsID=\"3\" newsRead=\"1\"/></OTHER>"},
        {"deeply nested",
         juce::String::repeatedString("<a>", 100000) + juce::String::repeatedString("</a>", 100000)},
        {"entities",
         "<!DOCTYPE x [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><NEWSFEED>&b;</NEWSFEED>"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(storeFile.replaceWithText(c.content));
        auto news = instance(three);
        EXPECT_EQ(news->getUnreadCount(), 3);
        news->markAllRead();
        EXPECT_EQ(storedStates(), "3:1 2:1 1:1");
    }
}

// When the store path is a folder, loading still completes, but nothing counts as unread and
// marking all read leaves the folder in place.
TEST_F(NewsStore, AFolderInPlaceOfTheStoreLoadsWithNothingUnread)
{
    ASSERT_TRUE(storeFile.createDirectory());
    auto news = instance(newsJson({newsObject(1, "news")}));
    EXPECT_TRUE(news->isStoreLoaded());
    EXPECT_EQ(news->getUnreadCount(), 0);
    news->markAllRead();
    EXPECT_TRUE(storeFile.isDirectory());
}

} // namespace
} // namespace tessmark
