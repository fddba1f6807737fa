#pragma once

#include "NewsOffHome.h"

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace tessmark::test
{

/** JUCE's LV2 host finds bundles under ~/.lv2 and the plug-in keeps its settings under the user's
    folders: HOME points at a scratch folder holding a copy of the built LV2 bundle. */
class ScratchHomeWithLv2
{
public:
    ScratchHomeWithLv2() : previous(std::getenv("HOME") != nullptr ? std::getenv("HOME") : "")
    {
        folder.createDirectory();
        setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
        switchNewsOffIn(folder);
        folder.getChildFile(".lv2").createDirectory();
        copied = juce::File(KELVANE_LV2_BUNDLE).copyDirectoryTo(folder.getChildFile(".lv2/Kelvane.lv2"));
    }
    ~ScratchHomeWithLv2()
    {
        setenv("HOME", previous.toRawUTF8(), 1);
        folder.deleteRecursively();
    }
    ScratchHomeWithLv2(const ScratchHomeWithLv2&) = delete;
    ScratchHomeWithLv2& operator=(const ScratchHomeWithLv2&) = delete;

    const juce::File& get() const noexcept { return folder; }

    bool copied = false;

private:
    juce::String previous;
    juce::File folder = juce::File::createTempFile("kelvane-home");
};

} // namespace tessmark::test
