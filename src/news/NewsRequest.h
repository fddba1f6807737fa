#pragma once

#include "news/NewsService.h"

#include <juce_core/juce_core.h>

namespace tessmark
{

/** The parts of an http or https address that decide where a request goes. */
struct WebAddress
{
    juce::String scheme; // lower case
    juce::String host;   // lower case; an IPv6 address in brackets
    int port = 0;        // the scheme's default when none is given
    bool valid = false;  // http or https with a host
};

WebAddress parseWebAddress(const juce::String& url);
bool isLoopbackHost(const juce::String& host);

/** The request the news thread sends, built before anything goes over the network so that what it
    carries can be checked without sending it. */
struct NewsRequest
{
    /** Empty when the settings give no usable address: then nothing is sent at all. */
    juce::String url;
    /** "Name: value" lines in the order they are sent. */
    juce::StringArray headers;

    bool carriesCredentials() const;
};

/** Address and path joined with one "/", the JSON and product headers, and the Basic credentials
    only where nobody on the way can read them: over https, or to this machine. */
NewsRequest makeNewsRequest(const NewsServiceSettings& settings);

/** A redirect is followed only to https on the host the request went to, so the credentials never
    travel in the clear or to anyone else. */
bool isRedirectAllowed(const juce::String& from, const juce::String& to);

} // namespace tessmark
