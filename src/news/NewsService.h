#pragma once

#include <juce_core/juce_core.h>

namespace tessmark
{

/** Where the news comes from and how this plug-in is named there. These are settings with the maker's
    values as defaults, so an administrator can point a studio at a mirror without a new build. */
struct NewsServiceSettings
{
    juce::String address;
    juce::String requestPath;
    /** "user:password" for Basic authentication. Never logged or shown. */
    juce::String credentials;
    /** The tag under which the service files this plug-in's news; also the "utm_source" value. */
    juce::String pluginNewsTag;

    static NewsServiceSettings defaults();
    bool operator==(const NewsServiceSettings& other) const;
};

/** The service's fixed figures, in one place. */
namespace newsservice
{
constexpr const char* kDefaultAddress = "https://news.tessmark.example";
constexpr const char* kDefaultRequestPath = "/v1/news";
constexpr const char* kDefaultCredentials = "kelvane-plugin:newsfeed-1.5";
constexpr const char* kDefaultPluginNewsTag = "kelvane";
/** The tag of news about the maker in general. */
constexpr const char* kGeneralNewsTag = "news";
constexpr const char* kStoreFileName = "newsfeed.xml";

constexpr int kConnectTimeoutMs = 5000;
/** Ends a request that trickles instead of stalling outright; longer than any honest answer takes. */
constexpr int kTotalTimeoutMs = 15000;
constexpr int kMaxRedirects = 5;
/** A real answer is a few kilobytes. */
constexpr size_t kMaxAnswerBytes = 256 * 1024;
/** A real answer is an array of flat objects: two levels. JUCE's parser recurses once per level. */
constexpr int kMaxJsonDepth = 16;
/** Also keeps the store file within what the bounded XML reader accepts. */
constexpr int kMaxItems = 200;
/** How often a running request looks whether it should give up; bounds how long closing an
    instance can wait for the news thread. */
constexpr int kCancelPollMs = 50;
constexpr int kStorePollMs = 500;
} // namespace newsservice

} // namespace tessmark
