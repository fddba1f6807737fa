#pragma once

#include "NewsOffHome.h"

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace tessmark::test
{

/** HOME points at a scratch folder while it lives: the hosted plug-in keeps its settings and presets
    under the user's folders (news switched off), and JUCE's LV2 host finds bundles under ~/.lv2, where
    a copy of the built LV2 bundle is put when asked for. */
class ScratchHome
{
public:
    explicit ScratchHome(const char* lv2Bundle = nullptr)
        : previous(std::getenv("HOME") != nullptr ? std::getenv("HOME") : "")
    {
        folder.createDirectory();
        setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
        switchNewsOffIn(folder);
        if (lv2Bundle != nullptr)
        {
            folder.getChildFile(".lv2").createDirectory();
            copied = juce::File(lv2Bundle).copyDirectoryTo(folder.getChildFile(".lv2/Kelvane.lv2"));
        }
    }
    ~ScratchHome()
    {
        setenv("HOME", previous.toRawUTF8(), 1);
        folder.deleteRecursively();
    }
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;

    const juce::File& getFolder() const noexcept { return folder; }
    bool copied = false;

private:
    juce::String previous;
    juce::File folder = juce::File::createTempFile("kelvane-home");
};

} // namespace tessmark::test
