#pragma once

#include "news/NewsItem.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

namespace tessmark
{

/** The items of the service's answer that concern this plug-in (tagged `pluginNewsTag`) or the maker
    in general (tagged "news"), in the service's order. Anything but status 200 with a JSON array
    gives none, and so does an answer too large, too deeply nested or with too many elements to be an
    honest one. An item is dropped when its "id" does not fit an int or its "url" is not an http or
    https address with a host. */
std::vector<NewsItem> parseNewsAnswer(int statusCode, const std::string& body,
                                      const juce::String& pluginNewsTag);

/** An item's "id": a JSON number or a string holding one; 0 when missing or not a number; nothing
    when it does not fit an int. */
std::optional<juce::int32> readNewsId(const juce::var& id);

/** The item's address with the tracking query added: after any query already there with "&", and
    before any "#fragment". Characters a shell would act on are percent-encoded, because on Linux the
    browser is started through one. Empty when the address is not http or https with a host. */
juce::String makeNewsLink(const juce::String& url, const juce::String& pluginNewsTag);

/** Only such links are ever passed to the browser. */
bool isBrowserSafeLink(const juce::String& link);

} // namespace tessmark
