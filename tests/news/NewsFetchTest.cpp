// The fetch as a user's machine would see it: a real https service on this machine answers, the news
// thread asks it, and the test reads what the thread made of the answer.
#include "NewsTestServer.h"

#include "news/KX_NewsfeedThread.h"
#include "news/NewsAnswer.h"
#include "news/NewsRequest.h"

#include <gtest/gtest.h>

#include <memory>

namespace tessmark
{
namespace
{
using test::newsJson;
using test::newsObject;

constexpr const char* kTracking = "utm_source=kelvane&utm_medium=newsfeed&utm_campaign=plugin_newsfeed";

NewsServiceSettings serviceAt(const juce::String& address, const juce::String& path)
{
    auto settings = NewsServiceSettings::defaults();
    settings.address = address;
    settings.requestPath = path;
    return settings;
}

class NewsFetch : public test::NewsServerSuite
{
protected:
    /** What one instance's thread fetches from `path` on the test server. */
    static std::vector<NewsItem> fetch(const juce::String& address, const juce::String& path)
    {
        KX_NewsfeedThread thread;
        thread.setService(serviceAt(address, path));
        thread.startThread();
        EXPECT_TRUE(thread.waitForThreadToExit(30000));
        EXPECT_TRUE(thread.isFetchFinished());
        return thread.getNewsItems();
    }
};

TEST(NewsRequest, CredentialsOnlyWhereNobodyOnTheWayCanReadThem)
{
    // The expected third header is built here from literal text rather than read from the
    // defaults, so any change to the default credentials makes this test fail.
    const auto basic = "Authorization: Basic " + juce::Base64::toBase64("kelvane-plugin:newsfeed-1.5");
    const struct
    {
        const char* address;
        const char* path;
        const char* url; // empty: no request at all
        bool credentials;
    } cases[] = {
        {"https://news.tessmark.example", "/v1/news", "https://news.tessmark.example/v1/news", true},
        {"https://news.tessmark.example/", "v1/news", "https://news.tessmark.example/v1/news", true},
        {"HTTPS://News.Tessmark.Example/api/", "/v1", "HTTPS://News.Tessmark.Example/api/v1", true},
        {"http://news.tessmark.example", "/v1/news", "http://news.tessmark.example/v1/news", false},
        {"http://127.0.0.1:8080", "/v1/news", "http://127.0.0.1:8080/v1/news", true},
        {"http://localhost:8080", "/v1/news", "http://localhost:8080/v1/news", true},
        {"http://[::1]:8080", "/v1/news", "http://[::1]:8080/v1/news", true},
        {"http://127.0.0.1.tessmark.example", "/n", "http://127.0.0.1.tessmark.example/n", false},
        {"http://user@127.0.0.1.tessmark.example", "/n", "http://user@127.0.0.1.tessmark.example/n", false},
        {"ftp://news.tessmark.example", "/v1/news", "", false},
        {"news.tessmark.example", "/v1/news", "", false},
        {"", "/v1/news", "", false},
        {"https://news.tessmark.example/\r\nX-Injected: 1", "/v1", "", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.address);
        const auto request = makeNewsRequest(serviceAt(c.address, c.path));
        EXPECT_EQ(request.url, juce::String(c.url));
        EXPECT_EQ(request.carriesCredentials(), c.credentials);
        // A request with no URL has no headers worth checking. Content-Type and User-Agent come
        // first, in that order, on every request; the Authorization header is checked only where
        // credentials are expected.
        if (request.url.isEmpty())
            continue;
        ASSERT_GE(request.headers.size(), 2);
        EXPECT_EQ(request.headers[0], "Content-Type: application/json");
        EXPECT_EQ(request.headers[1], "User-Agent: Kelvane/1.5.1");
        if (c.credentials)
        {
            EXPECT_EQ(request.headers[2], basic);
        }
    }
}

// Fetches the same file once over https and once over loopback http, the second time with no
// leading slash on the path. Both should reach the server at the same path with all three headers,
// Authorization included, as the request table expects for loopback http.
TEST_F(NewsFetch, TheServiceSeesTheHeadersAndTheCredentialsOverHttps)
{
    server->serve("headers.json", "[]");
    fetch(server->https(), "/file/headers.json");
    fetch(server->http(), "file/headers.json");

    const auto requests = server->requests();
    std::vector<test::LoggedRequest> seen;
    // The request log is shared by the whole suite, so only this test's path is kept.
    for (const auto& r : requests)
        if (r.path == "/file/headers.json")
            seen.push_back(r);
    ASSERT_EQ(seen.size(), 2u);
    for (const auto& r : seen)
    {
        EXPECT_EQ(r.authorization, "Basic " + juce::Base64::toBase64("kelvane-plugin:newsfeed-1.5"));
        EXPECT_EQ(r.userAgent, "Kelvane/1.5.1");
        EXPECT_EQ(r.contentType, "application/json");
    }
    // The log keeps arrival order, and the fetches run one after the other, so the https request
    // comes first.
    EXPECT_TRUE(seen[0].tls);
    EXPECT_FALSE(seen[1].tls);
}

// Each case serves a body, or uses a path the server answers itself, and lists the ids expected
// back in answer order. Some answers are rejected outright: a failing status, a body that is not a
// JSON array, a 5 MB body, deep nesting even inside one item, or 201 items. Any of these gives no
// items, valid ones included. Exactly 200 items pass, duplicate ids and all.
TEST_F(NewsFetch, AnAnswerGivesTheItemsOfThisPluginAndTheMakerOnly)
{
    // A valid item placed beside the bad parts, so an empty result in those cases means the whole
    // answer was dropped, not just a bad item.
    const auto good = newsObject(1, "news", "General", "https://tessmark.example/a");
    const struct
    {
        const char* name;
        juce::String path; // on the test server
        juce::String body; // served as the file when not empty
        // In the ids case, "17" as a string gives 17, while 1e20 and "99999999999" fall outside
        // int and drop their item. -2147483648 is kept, written as -2147483647 - 1 because
        // 2147483648 alone is not an int literal. A missing id gives 0. Tags match "news" and
        // "kelvane" with exact case only. Of the links, only the https one is kept. Elements that
        // are not objects are skipped without rejecting the answer.
        std::vector<int> ids;
    } cases[] = {
        {"status 404", "/status/404", "", {}},
        {"status 500", "/status/500", "", {}},
        {"not an array",
         "/file/object.json",
         "{\"id\":1,\"tags\":\"news\",\"url\":\"https://a.example\"}",
         {}},
        {"not JSON", "/file/text.json", "<html>news</html>", {}},
        {"5 MB body", "/big", "", {}},
        {"10000 levels",
         "/file/deep.json",
         juce::String::repeatedString("[", 10000) + juce::String::repeatedString("]", 10000),
         {}},
        {"deep inside an item",
         "/file/deepitem.json",
         "[" + good + ",{\"id\":2,\"tags\":\"news\",\"x\":" + juce::String::repeatedString("[", 100) +
             juce::String::repeatedString("]", 100) + "}]",
         {}},
        {"201 items",
         "/file/many.json",
         "[" +
             juce::StringArray(
                 [&]
                 {
                     juce::StringArray a;
                     // 201 distinct items: one more than the largest answer that is accepted.
                     for (int i = 0; i < 201; ++i)
                         a.add(newsObject(i, "news"));
                     return a;
                 }())
                 .joinIntoString(",") +
             "]",
         {}},
        {"200 items", "/file/most.json",
         "[" +
             juce::StringArray(
                 [&]
                 {
                     juce::StringArray a;
                     // The same id 200 times shows that duplicates are neither merged nor dropped.
                     for (int i = 0; i < 200; ++i)
                         a.add(newsObject(7, "news"));
                     return a;
                 }())
                 .joinIntoString(",") +
             "]",
         std::vector<int>(200, 7)},
        {"ids",
         "/file/ids.json",
         "[{\"id\":\"17\",\"tags\":\"news\",\"url\":\"https://a.example\"},"
         "{\"id\":1e20,\"tags\":\"news\",\"url\":\"https://a.example\"},"
         "{\"id\":\"99999999999\",\"tags\":\"news\",\"url\":\"https://a.example\"},"
         "{\"id\":-2147483648,\"tags\":\"news\",\"url\":\"https://a.example\"},"
         "{\"tags\":\"news\",\"url\":\"https://a.example\"}]",
         {17, -2147483647 - 1, 0}},
        {"tags",
         "/file/tags.json",
         newsJson({newsObject(1, "news"), newsObject(2, "News"), newsObject(3, "kelvane"),
                   newsObject(4, "otherplugin"), newsObject(5, "featured"), newsObject(6, "")}),
         {1, 3}},
        {"urls",
         "/file/urls.json",
         newsJson({newsObject(1, "news", "t", "javascript:alert(1)"), newsObject(2, "news", "t", ""),
                   newsObject(3, "news", "t", "file:///etc/passwd"),
                   newsObject(4, "news", "t", "//a.example/x"),
                   newsObject(5, "news", "t", "https://a.example/x")}),
         {5}},
        {"elements that are not objects", "/file/mixed.json", "[1,\"news\",null,[]," + good + "]", {1}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cases with no body use paths the server answers by itself, such as /status/NNN and /big.
        // A served file is named by the last path segment, which matches /file/NAME.
        if (c.body.isNotEmpty())
            server->serve(c.path.fromLastOccurrenceOf("/", false, false), c.body);
        std::vector<int> ids;
        for (const auto& item : fetch(server->https(), c.path))
            ids.push_back(item.newsID);
        EXPECT_EQ(ids, c.ids);
    }
}

TEST_F(NewsFetch, ItemsCarryTheirTagAndALinkWithTheTrackingQuery)
{
    // The first four links cover no query, a query, a fragment and both. The fifth holds, after
    // JSON unescaping, a double quote, $(...), backticks, a backslash, a space and "!".
    server->serve("links.json",
                  newsJson({newsObject(1, "kelvane", "Ours", "https://a.example/p"),
                            newsObject(2, "news", "Query", "https://a.example/p?x=1"),
                            newsObject(3, "news", "Fragment", "https://a.example/p#part"),
                            newsObject(4, "news", "Both", "https://a.example/p?x=1#part"),
                            newsObject(5, "news", "Shell", "https://a.example/\\\"$(touch x)`id`\\\\ !")}));
    const auto items = fetch(server->https(), "/file/links.json");
    ASSERT_EQ(items.size(), 5u);

    EXPECT_TRUE(items[0].isForThisPlugin);
    EXPECT_EQ(items[0].title, "Ours");
    EXPECT_EQ(items[0].tags, "kelvane");
    for (size_t i = 1; i < items.size(); ++i)
        EXPECT_FALSE(items[i].isForThisPlugin);
    for (const auto& item : items)
        EXPECT_FALSE(item.newsRead);

    // The tracking query is joined with "?" when the link has no query and with "&" after an
    // existing one. It always goes before any fragment.
    EXPECT_EQ(items[0].url, juce::String("https://a.example/p?") + kTracking);
    EXPECT_EQ(items[1].url, juce::String("https://a.example/p?x=1&") + kTracking);
    EXPECT_EQ(items[2].url, juce::String("https://a.example/p?") + kTracking + "#part");
    EXPECT_EQ(items[3].url, juce::String("https://a.example/p?x=1&") + kTracking + "#part");
    // Nothing a shell acts on between double quotes reaches the browser's command line.
    EXPECT_EQ(items[4].url,
              juce::String("https://a.example/%22%24(touch%20x)%60id%60%5C%20%21?") + kTracking);
    for (const auto& item : items)
        EXPECT_TRUE(isBrowserSafeLink(item.url)) << item.url;
}

TEST_F(NewsFetch, RedirectsAreFollowedOnlyToHttpsOnTheSameHost)
{
    server->serve("moved.json", newsJson({newsObject(9, "news")}));
    // Wraps a full target URL into a /redirect/ path. Nesting the calls makes each hop's target
    // the next redirect.
    const auto to = [](const juce::String& target)
    { return "/redirect/" + juce::URL::addEscapeChars(target, true); };

    const struct
    {
        const char* name;
        juce::String address;
        juce::String path;
        bool followed;
    } cases[] = {
        {"https, same host", server->https(), to(server->https() + "/file/moved.json"), true},
        {"http to https, same host", server->http(), to(server->https() + "/file/moved.json"), true},
        {"https to http", server->https(), to(server->http() + "/file/moved.json"), false},
        {"another host name", server->https(),
         to(server->https().replace("127.0.0.1", "localhost") + "/file/moved.json"), false},
        {"a chain of six", server->https(),
         to(server->https() +
            to(server->https() +
               to(server->https() +
                  to(server->https() + to(server->https() + to(server->https() + "/file/moved.json")))))),
         false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Only log entries added after this point count, since earlier cases already requested
        // moved.json.
        const auto before = server->requests().size();
        const auto items = fetch(c.address, c.path);
        EXPECT_EQ(items.size(), c.followed ? 1u : 0u);

        bool reachedTarget = false;
        const auto after = server->requests();
        for (size_t i = before; i < after.size(); ++i)
            reachedTarget = reachedTarget || after[i].path == "/file/moved.json";
        EXPECT_EQ(reachedTarget, c.followed);
    }
}

TEST_F(NewsFetch, AnUntrustedCertificateGivesNoItems)
{
    server->serve("trusted.json", newsJson({newsObject(1, "news")}));
    // With an empty bundle the server's own certificate is not trusted, so the https fetch must
    // fail.
    KX_NewsfeedThread::setCertificateBundleForTesting({});
    const auto items = fetch(server->https(), "/file/trusted.json");
    // Trust is restored before the checks so later tests in the suite can use the server again.
    // The last fetch shows that, once trusted, the same file gives its one item.
    KX_NewsfeedThread::setCertificateBundleForTesting(server->certificate());
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(fetch(server->https(), "/file/trusted.json").size(), 1u);
}

// /stall keeps the request open. Destroying the thread object has to end that request itself
// instead of waiting for the network limits.
TEST_F(NewsFetch, StoppingDuringAStalledRequestDoesNotWaitForTheNetwork)
{
    const auto before = server->requests().size();
    auto thread = std::make_unique<KX_NewsfeedThread>();
    thread->setService(serviceAt(server->https(), "/stall"));
    thread->startThread();

    // The request must be in the server's hands, or this would only test a thread that never started.
    ASSERT_TRUE(test::waitFor([&] { return server->requests().size() > before; }));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    thread.reset();
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    // A correctness bound, not a speed target: a blocking stop would wait for the 5 s connection
    // and 15 s transfer limits.
    EXPECT_LT(elapsed, 3000.0);
}

} // namespace
} // namespace tessmark
