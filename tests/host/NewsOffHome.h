#pragma once

#include <juce_core/juce_core.h>

namespace tessmark::test
{

/** A plug-in built by a host fetches news from the maker's service. Tests reach no host but this
    machine, so every scratch home gets a settings file with the news feed switched off, where the
    plug-in looks for it under that home (the user's documents folder). */
inline void switchNewsOffIn(const juce::File& home)
{
    juce::uint32 code = 0;
    for (const auto* c = "Kelv"; *c != 0; ++c)
        code = (code << 8) | static_cast<juce::uint8>(*c);

    juce::XmlElement settings("TMKPLG_" + juce::String(code) + "_Plugin_Settings");
    settings.setAttribute("pluginName", "Kelvane");
    settings.setAttribute("settingsVersion", 3);
    settings.setAttribute("newsfeedDisabled", 1);

    const auto folder = home.getChildFile("Documents/Tessmark/Settings");
    folder.createDirectory();
    settings.writeTo(folder.getChildFile("Kelvane.aus"));
}

} // namespace tessmark::test
