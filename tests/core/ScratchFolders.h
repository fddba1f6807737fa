#pragma once

#include "core/PluginSettings.h"

#include <juce_core/juce_core.h>

#include <unistd.h>

namespace tessmark::test
{

/** A fresh, empty folder under the temporary folder, removed with everything in it. Its name carries the
    process id: CTest runs test programs side by side, and two of them looking for a free name at the same
    moment would otherwise both take it and write into each other's files. */
class ScratchFolder
{
public:
    ScratchFolder()
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile(
                         "kelvane-test-" + juce::String(static_cast<int>(::getpid())) + "-", "", false))
    {
        folder.createDirectory();
    }
    ~ScratchFolder() { folder.deleteRecursively(); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const juce::File& get() const noexcept { return folder; }
    juce::File operator/(const juce::String& relativePath) const { return folder.getChildFile(relativePath); }

private:
    juce::File folder;
};

/** Processors built while this lives keep their settings and presets in a folder of its own. The
    whole test program runs inside one such folder anyway (ScratchFolders.cpp), so no test ever
    reaches a user's real folders. */
class ScopedSettingsRoot
{
public:
    ScopedSettingsRoot() : previous(PluginSettings::getDefaultRoot())
    {
        PluginSettings::setRootOverrideForTesting(root.get());
    }
    ~ScopedSettingsRoot() { PluginSettings::setRootOverrideForTesting(previous); }
    ScopedSettingsRoot(const ScopedSettingsRoot&) = delete;
    ScopedSettingsRoot& operator=(const ScopedSettingsRoot&) = delete;

    const juce::File& get() const noexcept { return root.get(); }
    juce::File settingsFile() const { return root / "Tessmark/Settings/Kelvane.aus"; }
    juce::File presetsFolder() const { return root / "Tessmark/Presets/Kelvane"; }

private:
    ScratchFolder root;
    juce::File previous;
};

} // namespace tessmark::test
