/*
 * Turns the service's raw JSON answer into news items and builds the links the browser may open.
 * parseNewsAnswer rejects the whole answer on bad status, size, nesting or UTF-8 before any JSON
 * parsing, then filters the items by tag, id and link. makeNewsLink percent-encodes the address,
 * checks it with parseWebAddress and splices in the tracking query. It ends with the same
 * character check that isBrowserSafeLink applies to anything sent to the browser.
 */
#include "news/NewsAnswer.h"

#include "news/NewsRequest.h"
#include "news/NewsService.h"

#include <cmath>
#include <limits>

namespace tessmark
{
namespace
{
/** What an address may hold as it stands. Left out are the characters a shell still reads between
    double quotes ('"', '$', '`', '\\' and, for some shells, '!'), blanks, controls and anything not
    ASCII: those are percent-encoded. */
bool isLinkCharacter(juce::juce_wchar c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // '%' is kept, so an address already percent-encoded is not encoded twice.
    return c != 0 && juce::CharPointer_ASCII("-._~:/?#[]@&'()*+,;=%").indexOf(c) >= 0;
}

juce::String percentEncodeUnsafe(const juce::String& text)
{
    juce::String result;
    // The text is encoded byte by byte as UTF-8, so é becomes %C3%A9 and a space becomes %20.
    const auto utf8 = text.toStdString();
    for (const auto byte : utf8)
    {
        const auto c = static_cast<unsigned char>(byte);
        if (c < 0x80 && isLinkCharacter(static_cast<juce::juce_wchar>(c)))
            result << static_cast<char>(c);
        else
            result << "%" << juce::String::toHexString(static_cast<int>(c)).paddedLeft('0', 2).toUpperCase();
    }
    return result;
}

// Counts bracket depth over the raw text before parsing; brackets inside strings do not count, and
// a backslash skips the next character so an escaped quote does not end the string.
bool isNestedTooDeeply(const std::string& text)
{
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (inString)
        {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            if (++depth > newsservice::kMaxJsonDepth)
                return true;
        }
        else if (c == ']' || c == '}')
            --depth;
    }
    return false;
}

bool fitsInt(double value)
{
    // The open bounds accept anything that truncates into int32: 2147483647.9 passes and casts to
    // 2147483647, while 2147483648 fails.
    return std::isfinite(value) &&
           value > static_cast<double>(std::numeric_limits<juce::int32>::min()) - 1.0 &&
           value < static_cast<double>(std::numeric_limits<juce::int32>::max()) + 1.0;
}
} // namespace

std::optional<juce::int32> readNewsId(const juce::var& id)
{
    // A bool reads as a number, so true gives 1.
    if (id.isInt() || id.isBool())
        return static_cast<juce::int32>(static_cast<int>(id));
    if (id.isInt64())
    {
        const auto value = static_cast<juce::int64>(id);
        if (value < std::numeric_limits<juce::int32>::min() ||
            value > std::numeric_limits<juce::int32>::max())
            return std::nullopt;
        return static_cast<juce::int32>(value);
    }
    if (id.isDouble() || id.isString())
    {
        // A string is trimmed and read as a number: " 42 " gives 42, "4.9" truncates to 4, and a
        // non-numeric string gives 0.
        const double value = id.isDouble() ? static_cast<double>(id) : id.toString().trim().getDoubleValue();
        if (!fitsInt(value))
            return std::nullopt;
        return static_cast<juce::int32>(value);
    }
    return 0;
}

juce::String makeNewsLink(const juce::String& url, const juce::String& pluginNewsTag)
{
    const auto encoded = percentEncodeUnsafe(url);
    if (!parseWebAddress(encoded).valid)
        return {};

    const int hash = encoded.indexOfChar('#');
    auto link = hash >= 0 ? encoded.substring(0, hash) : encoded;
    const auto fragment = hash >= 0 ? encoded.substring(hash) : juce::String();

    // No separator after a trailing '?' or '&', '&' after an existing query, '?' when there is
    // none.
    if (!link.containsChar('?'))
        link << "?";
    else if (!link.endsWithChar('?') && !link.endsWithChar('&'))
        link << "&";
    link << "utm_source=" << juce::URL::addEscapeChars(pluginNewsTag, true)
         << "&utm_medium=newsfeed&utm_campaign=plugin_newsfeed" << fragment;
    return isBrowserSafeLink(link) ? link : juce::String();
}

bool isBrowserSafeLink(const juce::String& link)
{
    // Any character outside the list, including any non-ASCII one, fails before the address is
    // parsed.
    for (auto p = link.getCharPointer(); !p.isEmpty(); ++p)
        if (!isLinkCharacter(*p))
            return false;
    return parseWebAddress(link).valid;
}

std::vector<NewsItem> parseNewsAnswer(int statusCode, const std::string& body,
                                      const juce::String& pluginNewsTag)
{
    std::vector<NewsItem> items;
    // The cheap checks come first, so an oversized, too deep or invalid UTF-8 body never reaches
    // the JSON parser.
    if (statusCode != 200 || body.size() > newsservice::kMaxAnswerBytes || isNestedTooDeeply(body) ||
        !juce::CharPointer_UTF8::isValidString(body.data(), static_cast<int>(body.size())))
        return items;

    const auto answer = juce::JSON::parse(juce::String::fromUTF8(body.data(), static_cast<int>(body.size())));
    const auto* array = answer.getArray();
    // An answer over kMaxItems gives no items at all, not a shortened list.
    if (array == nullptr || array->size() > newsservice::kMaxItems)
        return items;

    for (const auto& element : *array)
    {
        auto* object = element.getDynamicObject();
        if (object == nullptr)
            continue;

        NewsItem item;
        item.tags = object->getProperty("tags").toString();
        // An empty plug-in tag never matches, leaving only items tagged exactly kGeneralNewsTag;
        // tags are compared whole.
        const bool forThisPlugin = pluginNewsTag.isNotEmpty() && item.tags == pluginNewsTag;
        if (!forThisPlugin && item.tags != newsservice::kGeneralNewsTag)
            continue;

        const auto id = readNewsId(object->getProperty("id"));
        item.url = makeNewsLink(object->getProperty("url").toString(), pluginNewsTag);
        // A missing id still passes as 0; an overflowing id or a rejected link drops the item.
        if (!id.has_value() || item.url.isEmpty())
            continue;

        item.newsID = *id;
        item.title = object->getProperty("title").toString();
        item.isForThisPlugin = forThisPlugin;
        item.newsRead = false;
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace tessmark
