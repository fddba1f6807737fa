/*
 * Turns the news settings into a request and judges where a URL leads, using curl's own URL parser
 * so these checks read an address the same way curl will when it connects. parseWebAddress reduces
 * a URL to scheme, host and port; makeNewsRequest joins address and path, parses the result, and
 * adds the Basic credentials only for https or a loopback host; isRedirectAllowed compares two
 * parsed addresses. Nothing is shared between calls: each parse owns its curl handle for the
 * length of the call.
 */
#include "news/NewsRequest.h"

#include "core/PluginIdentity.h"

#include <curl/curl.h>

#include <memory>

namespace tessmark
{
namespace
{
struct UrlHandleDeleter
{
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};

// Copies curl's text into a juce::String and frees curl's buffer; a part curl cannot give, or a
// null result, comes back as an empty string.
juce::String getPart(CURLU* handle, CURLUPart part, unsigned int flags)
{
    char* text = nullptr;
    if (curl_url_get(handle, part, &text, flags) != CURLUE_OK || text == nullptr)
        return {};
    const auto result = juce::String::fromUTF8(text);
    curl_free(text);
    return result;
}

// A NUL would end the UTF-8 text handed to curl early, so curl would parse less than the string
// holds; CR and LF are refused along with it.
bool hasLineBreak(const juce::String& text)
{
    return text.containsAnyOf("\r\n") || text.containsChar(0);
}
} // namespace

// On any refusal the address keeps its defaults: valid false, empty scheme and host, port 0.
WebAddress parseWebAddress(const juce::String& url)
{
    WebAddress address;
    // curl's own parser, so that the checks agree with where curl will connect.
    std::unique_ptr<CURLU, UrlHandleDeleter> handle(curl_url());
    if (handle == nullptr || url.isEmpty() || hasLineBreak(url) ||
        curl_url_set(handle.get(), CURLUPART_URL, url.toRawUTF8(), 0) != CURLUE_OK)
        return address;

    address.scheme = getPart(handle.get(), CURLUPART_SCHEME, 0).toLowerCase();
    address.host = getPart(handle.get(), CURLUPART_HOST, 0).toLowerCase();
    address.port = getPart(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT).getIntValue();
    address.valid = (address.scheme == "http" || address.scheme == "https") && address.host.isNotEmpty();
    return address;
}

bool isLoopbackHost(const juce::String& host)
{
    if (host == "localhost" || host == "[::1]")
        return true;

    juce::StringArray parts;
    parts.addTokens(host, ".", "");
    if (parts.size() != 4 || parts[0] != "127")
        return false;
    for (const auto& part : parts)
        if (part.isEmpty() || part.length() > 3 || !part.containsOnly("0123456789") ||
            part.getIntValue() > 255)
            return false;
    return true;
}

bool NewsRequest::carriesCredentials() const
{
    for (const auto& header : headers)
        if (header.startsWithIgnoreCase("Authorization:"))
            return true;
    return false;
}

NewsRequest makeNewsRequest(const NewsServiceSettings& settings)
{
    NewsRequest request;

    auto url = settings.address;
    if (!url.endsWithChar('/'))
        url << "/";
    url << (settings.requestPath.startsWithChar('/') ? settings.requestPath.substring(1)
                                                     : settings.requestPath);

    // Decided on the joined address, which is what curl connects to.
    const auto target = parseWebAddress(url);
    // An unusable address leaves url empty and no headers at all.
    if (!target.valid)
        return request;

    request.url = url;
    request.headers.add("Content-Type: application/json");
    request.headers.add(juce::String("User-Agent: ") + identity::productName + "/" + identity::versionString);

    const bool privateLine = target.scheme == "https" || isLoopbackHost(target.host);
    if (privateLine && settings.credentials.isNotEmpty())
    {
        // The length comes from getNumBytesAsUTF8, so the terminating zero is not encoded.
        const auto& utf8 = settings.credentials.toUTF8();
        request.headers.add(
            "Authorization: Basic " +
            juce::Base64::toBase64(utf8.getAddress(), settings.credentials.getNumBytesAsUTF8()));
    }
    return request;
}

bool isRedirectAllowed(const juce::String& from, const juce::String& to)
{
    const auto origin = parseWebAddress(from);
    const auto next = parseWebAddress(to);
    return origin.valid && next.valid && next.scheme == "https" && next.host == origin.host;
}

} // namespace tessmark
