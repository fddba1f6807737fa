// The processor's news feed: started at construction when enabled, with its store in the settings folder.
#include "NewsTestServer.h"

#include "core/KelvaneAudioProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace tessmark
{
namespace
{
using test::newsJson;
using test::newsObject;

/** A processor as a plug-in format builds it, with its settings in a folder of its own. */
class NewsProcessor : public test::NewsServerSuite
{
protected:
    // The wrapper type is set only around construction and then cleared, so a processor built
    // directly afterwards, as in the disabled test, sees no plug-in format.
    std::unique_ptr<KelvaneAudioProcessor> makePluginProcessor()
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_VST3);
        auto processor = std::make_unique<KelvaneAudioProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
        return processor;
    }

    /** The settings file a user (or the settings window) saved. */
    void saveSettings(bool newsfeedDisabled, const juce::String& path)
    {
        PluginSettings settings;
        settings.initialiseSettings();
        settings.newsfeedDisabled = newsfeedDisabled;
        settings.newsService = service(path);
        ASSERT_TRUE(settings.saveSettings());
    }

    juce::File storeInSettings() const { return root.get().getChildFile("Tessmark/Settings/newsfeed.xml"); }

    // The server's log lasts for the whole suite, so each test asks for a path of its own.
    size_t requestsFor(const juce::String& path) const
    {
        size_t count = 0;
        for (const auto& r : server->requests())
            count += r.path == path ? 1 : 0;
        return count;
    }

    test::ScopedSettingsRoot root;
};

TEST_F(NewsProcessor, AnInstanceFetchesOnceAndKeepsTheStoreInTheSettingsFolder)
{
    server->serve("instance.json", newsJson({newsObject(5, "kelvane"), newsObject(6, "news")}));
    saveSettings(false, "/file/instance.json");

    const auto processor = makePluginProcessor();
    ASSERT_TRUE(processor->newsFeedEnabled);
    auto& news = processor->getNewsFeed();
    // The store loads asynchronously, and waitFor keeps the message loop running until it does.
    ASSERT_TRUE(test::waitFor([&] { return news.isStoreLoaded(); }));
    // On a first run both items count as unread, whichever tag they carry.
    EXPECT_EQ(news.getUnreadCount(), 2);
    EXPECT_EQ(news.getStoreFile(), storeInSettings());
    EXPECT_TRUE(storeInSettings().existsAsFile());
    EXPECT_EQ(requestsFor("/file/instance.json"), 1u);
}

TEST_F(NewsProcessor, DisabledMeansNoRequestNoFileAndNoThread)
{
    server->serve("disabled.json", newsJson({newsObject(5, "kelvane")}));
    saveSettings(true, "/file/disabled.json");

    {
        // With the feed disabled in the saved settings, nothing should start: no thread, no
        // request, no store file.
        const auto processor = makePluginProcessor();
        EXPECT_FALSE(processor->newsFeedEnabled);
        EXPECT_FALSE(processor->getNewsFeed().isStarted());
        // Long enough for a request that was wrongly sent to reach the server.
        test::waitFor([] { return false; }, 1500);
    }
    EXPECT_EQ(requestsFor("/file/disabled.json"), 0u);
    EXPECT_FALSE(storeInSettings().exists());

    // A tool or test program that builds a processor directly fetches nothing either.
    saveSettings(false, "/file/disabled.json");
    {
        // Built directly, with no wrapper type set, the feed stays off even though the saved
        // settings now enable it.
        KelvaneAudioProcessor processor;
        EXPECT_FALSE(processor.newsFeedEnabled);
        test::waitFor([] { return false; }, 1500);
    }
    EXPECT_EQ(requestsFor("/file/disabled.json"), 0u);
    EXPECT_FALSE(storeInSettings().exists());
}

// Freshly initialised defaults should leave none of the four service keys in the file. After two
// of them are changed and saved, a re-read picks up those two. The others fall back to the
// defaults, and credentials are never written.
TEST_F(NewsProcessor, TheServiceSettingsAreStoredOnlyWhereTheyDifferFromTheMakers)
{
    PluginSettings defaults;
    defaults.initialiseSettings();
    const auto written = root.settingsFile().loadFileAsString();
    for (const auto* name : {"newsServiceAddress", "newsRequestPath", "newsCredentials", "pluginNewsTag"})
        EXPECT_FALSE(written.contains(name)) << name;

    defaults.newsService.address = "https://mirror.studio.example";
    defaults.newsService.pluginNewsTag = "kv";
    ASSERT_TRUE(defaults.saveSettings());

    PluginSettings reread;
    reread.initialiseSettings();
    EXPECT_EQ(reread.newsService.address, "https://mirror.studio.example");
    EXPECT_EQ(reread.newsService.pluginNewsTag, "kv");
    EXPECT_EQ(reread.newsService.requestPath, NewsServiceSettings::defaults().requestPath);
    EXPECT_EQ(reread.newsService.credentials, NewsServiceSettings::defaults().credentials);
    EXPECT_FALSE(root.settingsFile().loadFileAsString().contains("newsCredentials"));
}

} // namespace
} // namespace tessmark
