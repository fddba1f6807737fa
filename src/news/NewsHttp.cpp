/*
 * Performs an HTTP GET with libcurl one hop at a time, so each redirect target can be vetted by
 * isRedirectAllowed before it is requested. performOne drives a multi handle in a poll loop that
 * checks shouldCancel between waits. It caps the body through the write callback and returns a
 * complete hop only on success. httpGet follows at most kMaxRedirects redirects and returns the
 * first answer that is not one.
 */
#include "news/NewsHttp.h"

#include "news/NewsService.h"

#include <curl/curl.h>

namespace tessmark
{
namespace
{
struct Transfer
{
    std::string body;
    bool tooLarge = false;
};

// Returning fewer bytes than offered makes libcurl abort the transfer; tooLarge records that the
// cap was the cause.
size_t writeBody(char* data, size_t size, size_t count, void* userData)
{
    auto& transfer = *static_cast<Transfer*>(userData);
    const size_t bytes = size * count;
    if (transfer.body.size() + bytes > newsservice::kMaxAnswerBytes)
    {
        transfer.tooLarge = true;
        return 0; // ends the transfer with an error
    }
    transfer.body.append(data, bytes);
    return bytes;
}

void initialiseCurlOnce()
{
    // Thread-safe in the libcurl we build against; done once before the first handle.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    juce::ignoreUnused(initialised);
}

struct Hop
{
    bool complete = false;
    int statusCode = 0;
    std::string body;
    juce::String redirectTo;
};

class Handles
{
public:
    // Either init may return null; performOne checks both before use.
    Handles() : easy(curl_easy_init()), multi(curl_multi_init()) {}
    ~Handles()
    {
        // The easy handle leaves the multi handle before either is cleaned up, and the header
        // list, which the easy handle uses, goes last.
        if (multi != nullptr && easy != nullptr && added)
            curl_multi_remove_handle(multi, easy);
        if (easy != nullptr)
            curl_easy_cleanup(easy);
        if (multi != nullptr)
            curl_multi_cleanup(multi);
        if (headers != nullptr)
            curl_slist_free_all(headers);
    }
    Handles(const Handles&) = delete;
    Handles& operator=(const Handles&) = delete;

    CURL* easy;
    CURLM* multi;
    curl_slist* headers = nullptr;
    bool added = false;
};

Hop performOne(const juce::String& url, const juce::StringArray& headerLines, const HttpOptions& options)
{
    Hop hop;
    Handles handles;
    if (handles.easy == nullptr || handles.multi == nullptr)
        return hop;

    for (const auto& line : headerLines)
    {
        // On failure the earlier list stays in handles.headers and is still freed by the
        // destructor.
        auto* list = curl_slist_append(handles.headers, line.toRawUTF8());
        if (list == nullptr)
            return hop;
        handles.headers = list;
    }

    Transfer transfer;
    auto* easy = handles.easy;
    // libcurl only reports redirects here rather than following them, only http and https are
    // allowed, and peer and host verification stay on.
    bool ok = curl_easy_setopt(easy, CURLOPT_URL, url.toRawUTF8()) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_HTTPHEADER, handles.headers) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                               static_cast<long>(newsservice::kConnectTimeoutMs)) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(newsservice::kTotalTimeoutMs)) ==
                  CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                               static_cast<curl_off_t>(newsservice::kMaxAnswerBytes)) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeBody) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;

    // An empty File keeps libcurl's defaults; a bundle replaces the CA file and clears the CA
    // directory.
    if (ok && options.caBundle != juce::File())
        ok = curl_easy_setopt(easy, CURLOPT_CAINFO, options.caBundle.getFullPathName().toRawUTF8()) ==
                 CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr) == CURLE_OK;

    // A proxy from the environment must not see a request meant for this machine.
    if (ok && isLoopbackHost(parseWebAddress(url).host))
        ok = curl_easy_setopt(easy, CURLOPT_PROXY, "") == CURLE_OK;

    // Cancelling must not wait for a name lookup still running in curl's resolver thread.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);

    // added tells the destructor to remove the easy handle from the multi handle.
    if (!ok || curl_multi_add_handle(handles.multi, easy) != CURLM_OK)
        return hop;
    handles.added = true;

    // Each perform is followed by a poll of at most kCancelPollMs, so a cancel is noticed within
    // about that time even while nothing arrives.
    for (;;)
    {
        int running = 0;
        if (curl_multi_perform(handles.multi, &running) != CURLM_OK)
            return hop;
        if (running == 0)
            break;
        if (options.shouldCancel && options.shouldCancel())
            return hop;
        if (curl_multi_poll(handles.multi, nullptr, 0, newsservice::kCancelPollMs, nullptr) != CURLM_OK)
            return hop;
    }

    int queued = 0;
    CURLcode result = CURLE_FAILED_INIT;
    // Every queued message is drained; result stays CURLE_FAILED_INIT if none reports this handle
    // done.
    while (auto* message = curl_multi_info_read(handles.multi, &queued))
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
            result = message->data.result;

    // A failed or capped transfer yields no answer, never a partial body.
    if (result != CURLE_OK || transfer.tooLarge)
        return hop;

    long status = 0;
    char* location = nullptr;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // With automatic following off, libcurl still reports where a redirect points; httpGet judges
    // it.
    if (curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr)
        hop.redirectTo = juce::String::fromUTF8(location);

    hop.complete = true;
    hop.statusCode = static_cast<int>(status);
    hop.body = std::move(transfer.body);
    return hop;
}

bool isRedirectStatus(int status)
{
    // Only these five codes are followed; any other status, 300 and 304 included, is returned as
    // the answer.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}
} // namespace

HttpAnswer httpGet(const NewsRequest& request, const HttpOptions& options)
{
    HttpAnswer answer;
    if (request.url.isEmpty())
        return answer;

    initialiseCurlOnce();

    auto url = request.url;
    // With kMaxRedirects = N there are at most N + 1 requests; a chain still redirecting after
    // that gives an incomplete answer.
    for (int hops = 0; hops <= newsservice::kMaxRedirects; ++hops)
    {
        auto hop = performOne(url, request.headers, options);
        if (!hop.complete)
            return answer;

        // A redirect status without a target is returned as a normal answer.
        if (isRedirectStatus(hop.statusCode) && hop.redirectTo.isNotEmpty())
        {
            // A refused target ends the whole request; it is checked against the URL it came from.
            if (!isRedirectAllowed(url, hop.redirectTo))
                return answer;
            url = hop.redirectTo;
            continue;
        }

        answer.complete = true;
        answer.statusCode = hop.statusCode;
        answer.body = std::move(hop.body);
        return answer;
    }
    return answer;
}

} // namespace tessmark
