#include "core/PresetCatalogue.h"

#include "core/KelvaneAudioProcessor.h"

#include <algorithm>

namespace tessmark
{
namespace
{
void sortNaturally(juce::Array<juce::File>& files)
{
    std::sort(files.begin(), files.end(),
              [](const juce::File& a, const juce::File& b)
              { return a.getFullPathName().compareNatural(b.getFullPathName()) < 0; });
}
} // namespace

PresetCatalogue::PresetCatalogue(KelvaneAudioProcessor& owner) : processor(owner)
{
    menu.isFolder = true;
}

void PresetCatalogue::rebuildCatalogue(const juce::String& folder)
{
    names.clear();
    paths.clear();
    rootFolder = folder;
    menu = {};
    menu.isFolder = true;

    int foldersLeft = kMaxFolders;
    if (juce::File::isAbsolutePath(folder))
        walk(juce::File(folder), menu, 0, foldersLeft);
}

void PresetCatalogue::walk(const juce::File& folder, PresetMenuNode& node, int depth, int& foldersLeft)
{
    if (depth > kMaxFolderDepth || --foldersLeft < 0 || !folder.isDirectory())
        return;

    auto entries = folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*");
    sortNaturally(entries); // folders mix with files: no folders-first

    for (const auto& entry : entries)
    {
        if (entry.isDirectory())
        {
            PresetMenuNode sub;
            sub.name = entry.getFileName();
            sub.isFolder = true;
            walk(entry, sub, depth + 1, foldersLeft);
            node.children.push_back(std::move(sub));
        }
        else if (entry.hasFileExtension(".aup"))
        {
            const int index = names.size();
            PresetMenuNode item;
            item.name = entry.getFileNameWithoutExtension();
            item.itemId = index + 1;
            item.ticked = index == currentIndex;
            names.add(item.name);
            paths.add(entry.getFullPathName());
            node.children.push_back(std::move(item));
        }
    }
}

bool PresetCatalogue::loadCatalogueEntry(int index)
{
    if (static_cast<float>(index) == processor.lastLoadedPresetIndex ||
        !juce::isPositiveAndBelow(index, paths.size()))
        return false;

    processor.loadPresetFile(juce::File(paths[index]));
    processor.lastLoadedPresetIndex = static_cast<float>(index);
    return true;
}

int PresetCatalogue::previousIndex(int current, int count) noexcept
{
    if (current > count)
        return 0;
    if (current <= 0)
        return count - 1;
    return current - 1;
}

int PresetCatalogue::nextIndex(int current, int count) noexcept
{
    if (current + 1 >= count)
        return 0;
    if (current < -1)
        return count - 1;
    return current + 1;
}

void PresetCatalogue::selectPreviousPreset()
{
    const int index = previousIndex(currentIndex, names.size());
    if (index < 0)
        return;
    currentIndex = index;
    show(index);
}

void PresetCatalogue::selectNextPreset()
{
    const int index = nextIndex(currentIndex, names.size());
    if (index < 0)
        return;
    currentIndex = index;
    show(index);
}

void PresetCatalogue::show(int index)
{
    if (showEntry)
        showEntry(index, names[index]);
    else
        loadCatalogueEntry(index);
}

bool PresetCatalogue::savePresetTo(const juce::File& file)
{
    auto& settings = processor.getSettings();
    settings.userPresetFolder = file.getFullPathName();
    const bool written = processor.savePresetFile(file);
    settings.presetModified = false;
    rebuildCatalogue(settings.presetsPath);

    // The file just written, or else the first entry of that name.
    int index = paths.indexOf(file.getFullPathName());
    if (index < 0)
        index = names.indexOf(processor.presetName);

    // Saved outside the tree: select nothing rather than load an unrelated preset over the sound
    // that was just saved.
    currentIndex = index;
    if (index >= 0)
        show(index);
    return written;
}

bool PresetCatalogue::deleteCurrentPreset()
{
    const auto path = paths[currentIndex];
    if (path.isEmpty() || !juce::File(path).deleteFile())
        return false;

    rebuildCatalogue(processor.getSettings().presetsPath);
    const int index = previousIndex(currentIndex, names.size());
    if (index >= 0)
    {
        currentIndex = index;
        show(index);
    }
    return true;
}

void PresetCatalogue::revertPreset()
{
    if (juce::isPositiveAndBelow(currentIndex, paths.size()))
        processor.loadPresetFile(juce::File(paths[currentIndex]));
    processor.getSettings().presetModified = false;
    setPresetModified(false);
}

void PresetCatalogue::setPresetModified(bool isModified)
{
    modified = isModified;
    if (showText)
        showText(getDisplayText());
}

juce::String PresetCatalogue::getDisplayText() const
{
    return names[currentIndex] + (modified ? "*" : "");
}

void loadInitialPreset(KelvaneAudioProcessor& processor)
{
    auto& settings = processor.getSettings();
    const auto presetsPath = settings.presetsPath;
    if (!juce::File::isAbsolutePath(presetsPath) || !juce::File(presetsPath).isDirectory())
        return;

    // Sorted, so that with several candidates the same one wins on every file system.
    auto folders = juce::File(presetsPath).findChildFiles(juce::File::findDirectories, false, "*");
    sortNaturally(folders);

    for (const auto& folder : folders)
    {
        auto files = folder.findChildFiles(juce::File::findFiles, false, "*.aup");
        sortNaturally(files);
        for (const auto& file : files)
        {
            if (file.getFileNameWithoutExtension() == kInitialPresetName)
            {
                settings.initialPresetFile = file.getFullPathName();
                processor.loadPresetFile(file);
                return;
            }
        }
    }
}

} // namespace tessmark
