#pragma once

#include "core/ScratchFolders.h"
#include "news/KX_NewsfeedThread.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

namespace tessmark::test
{

/** One request as the test server saw it. */
struct LoggedRequest
{
    bool tls = false;
    juce::String path;
    juce::String authorization; // empty when the header was absent
    juce::String userAgent;
    juce::String contentType;
};

/** A real news service on this machine: https with a certificate made for this run, and plain http
    (tests/data/news/news_test_server.py has the paths it answers). */
class NewsTestServer
{
public:
    NewsTestServer()
    {
        const auto script = juce::File(KELVANE_TEST_DATA_DIR).getChildFile("news/news_test_server.py");
        if (!process.start(
                juce::StringArray{"python3", script.getFullPathName(), folder.get().getFullPathName()}, 0))
            return;

        // Making the certificate takes a moment; the limit only keeps a broken machine from hanging.
        const auto portsFile = folder / "ports";
        for (int waited = 0; waited < 20000 && !portsFile.existsAsFile(); waited += 20)
            juce::Thread::sleep(20);

        juce::StringArray ports;
        ports.addTokens(portsFile.loadFileAsString(), " \n", "");
        if (ports.size() >= 2)
        {
            httpsPort = ports[0].getIntValue();
            httpPort = ports[1].getIntValue();
        }
    }

    ~NewsTestServer() { process.kill(); }

    NewsTestServer(const NewsTestServer&) = delete;
    NewsTestServer& operator=(const NewsTestServer&) = delete;

    bool isRunning() const { return httpsPort > 0 && httpPort > 0; }
    juce::String https() const { return "https://127.0.0.1:" + juce::String(httpsPort); }
    juce::String http() const { return "http://127.0.0.1:" + juce::String(httpPort); }
    juce::File certificate() const { return folder / "cert.pem"; }

    /** The body of "/file/NAME". */
    void serve(const juce::String& name, const juce::String& body) const
    {
        (folder / name).replaceWithText(body, false, false, nullptr);
    }

    std::vector<LoggedRequest> requests() const
    {
        std::vector<LoggedRequest> result;
        juce::StringArray lines;
        lines.addLines((folder / "requests.log").loadFileAsString());
        for (const auto& line : lines)
        {
            const auto entry = juce::JSON::parse(line);
            if (!entry.isObject())
                continue;
            const auto text = [&](const char* key)
            {
                const auto value = entry.getProperty(key, {});
                return value.isString() ? value.toString() : juce::String();
            };
            result.push_back({static_cast<bool>(entry.getProperty("tls", false)), text("path"),
                              text("authorization"), text("userAgent"), text("contentType")});
        }
        return result;
    }

private:
    ScratchFolder folder;
    juce::ChildProcess process;
    int httpsPort = 0;
    int httpPort = 0;
};

/** Runs the message loop (timers, async calls) until `done` or, on a broken build, a generous limit. */
inline bool waitFor(const std::function<bool()>& done, int limitMs = 15000)
{
    for (int waited = 0; waited < limitMs; waited += 20)
    {
        if (done())
            return true;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }
    return done();
}

/** The answer the news service gives, as JSON text. */
inline juce::String newsJson(std::initializer_list<juce::String> objects)
{
    return "[" + juce::StringArray(objects.begin(), static_cast<int>(objects.size())).joinIntoString(",") +
           "]";
}

inline juce::String newsObject(int id, const juce::String& tags, const juce::String& title = "Title",
                               const juce::String& url = "https://tessmark.example/news")
{
    return "{\"id\":" + juce::String(id) + ",\"title\":\"" + title + "\",\"url\":\"" + url +
           "\",\"tags\":\"" + tags + "\"}";
}

/** A test suite with the loopback news service running, trusted through its own certificate, for the
    suite's life. */
class NewsServerSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        server = std::make_unique<NewsTestServer>();
        KX_NewsfeedThread::setCertificateBundleForTesting(server->certificate());
    }
    static void TearDownTestSuite()
    {
        KX_NewsfeedThread::setCertificateBundleForTesting({});
        server.reset();
    }
    void SetUp() override { ASSERT_TRUE(server->isRunning()) << "python3 and openssl are needed"; }

    /** The maker's service settings, pointed at this server's HTTPS port and `path`. */
    static NewsServiceSettings service(const juce::String& path)
    {
        auto settings = NewsServiceSettings::defaults();
        settings.address = server->https();
        settings.requestPath = path;
        return settings;
    }

    static inline std::unique_ptr<NewsTestServer> server;
};

} // namespace tessmark::test
