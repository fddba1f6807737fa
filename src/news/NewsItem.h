#pragma once

#include <juce_core/juce_core.h>

namespace tessmark
{

/** One item of the news service's answer that concerns this plug-in or the maker in general. */
struct NewsItem
{
    juce::int32 newsID = 0;
    juce::String title;
    /** The item's link with the tracking query, safe to hand to the browser (see NewsAnswer.h). */
    juce::String url;
    juce::String tags;
    bool newsRead = false;
    bool isForThisPlugin = false;
};

/** One entry of "newsfeed.xml" as read back. */
struct NewsReadState
{
    juce::int32 newsID = 0;
    bool newsRead = false;
    bool isForThisPlugin = false;
};

} // namespace tessmark
