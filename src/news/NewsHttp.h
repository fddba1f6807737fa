#pragma once

#include "news/NewsRequest.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

namespace tessmark
{

struct HttpAnswer
{
    /** The transfer ran to its end; false when it failed, was cancelled or was refused. */
    bool complete = false;
    int statusCode = 0;
    std::string body;
};

struct HttpOptions
{
    /** Asked several times a second while the request runs; true abandons it. */
    std::function<bool()> shouldCancel;
    /** When set, the only certificates trusted for https instead of the system's. */
    juce::File caBundle;
};

/** One GET through libcurl (what JUCE's own URL streams use on Linux), with what JUCE's streams do not
    offer: it gives up promptly when asked, so closing an instance never waits for the network; peers
    are always verified; an answer larger than the news service ever sends is cut off; redirects are
    followed one by one, only where isRedirectAllowed says. */
HttpAnswer httpGet(const NewsRequest& request, const HttpOptions& options);

} // namespace tessmark
