/*
 * Finds the first installed factory bank and gives a presets folder each top-level bank folder it
 * lacks, copying that folder's ".aup" files one by one and keeping their relative paths.
 */
#include "core/SystemPresets.h"

#include <filesystem>
#include <system_error>

namespace tessmark
{

juce::File findSystemPresetBank()
{
    for (const auto* path : kSystemPresetBanks)
        if (juce::File(path).isDirectory())
            return juce::File(path);
    return {};
}

int copyMissingFactoryFolders(const juce::File& bank, const juce::File& presetsFolder)
{
    // A missing or unset bank, or an unset presets folder, copies nothing and returns 0.
    if (bank == juce::File() || !bank.isDirectory() || presetsFolder == juce::File())
        return 0;

    int copied = 0;
    for (const auto& folder : bank.findChildFiles(juce::File::findDirectories, false, "*"))
    {
        const auto target = presetsFolder.getChildFile(folder.getFileName());
        // Any existing entry of that name counts as present, even an empty folder.
        if (target.exists())
            continue;
        for (const auto& preset : folder.findChildFiles(juce::File::findFiles, true, "*.aup"))
        {
            // A preset in a bank subfolder lands in the same subfolder under the target.
            const auto destination = target.getChildFile(preset.getRelativePathFrom(folder));
            if (!destination.getParentDirectory().createDirectory())
                continue;
            // skip_existing opens the destination exclusively: a file that appears meanwhile is kept.
            std::error_code error;
            // A skipped or failed copy returns false, so only presets actually written are
            // counted.
            if (std::filesystem::copy_file(preset.getFullPathName().toStdString(),
                                           destination.getFullPathName().toStdString(),
                                           std::filesystem::copy_options::skip_existing, error))
                ++copied;
        }
    }
    return copied;
}

} // namespace tessmark
