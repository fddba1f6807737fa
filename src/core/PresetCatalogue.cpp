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
    // The selection is a file, not a position: files added or removed since the last walk move it.
    const bool hadEntries = !paths.isEmpty();
    const auto selectedPath = paths[currentIndex];
    names.clear();
    paths.clear();
    rootFolder = folder;
    menu = {};
    menu.isFolder = true;

    int foldersLeft = kMaxFolders;
    if (juce::File::isAbsolutePath(folder))
        walk(juce::File(folder), menu, 0, foldersLeft);

    // The first walk has no paths to go by and keeps the index it was given.
    if (hadEntries)
        currentIndex = indexOfPath(selectedPath);
    tickItem(menu, currentIndex + 1);
}

void PresetCatalogue::tickItem(PresetMenuNode& node, int itemId)
{
    for (auto& child : node.children)
    {
        child.ticked = !child.isFolder && child.itemId == itemId;
        if (child.isFolder)
            tickItem(child, itemId);
    }
}

int PresetCatalogue::indexOfPath(const juce::String& path) const
{
    return path.isEmpty() ? -1 : paths.indexOf(path);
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
            names.add(item.name);
            paths.add(entry.getFullPathName());
            node.children.push_back(std::move(item));
        }
    }
}

bool PresetCatalogue::loadCatalogueEntry(int index)
{
    if (!juce::isPositiveAndBelow(index, paths.size()) || paths[index] == processor.loadedPresetPath)
        return false;

    if (!processor.loadPresetFile(juce::File(paths[index])))
        return false;
    processor.lastLoadedPresetIndex = static_cast<float>(index);
    return true;
}

void PresetCatalogue::selectLoadedPreset()
{
    // A host's state carries only a name; a preset saved or loaded outside the tree has a path that
    // is not listed and must not select a namesake that happens to be.
    int index = indexOfPath(processor.loadedPresetPath);
    if (processor.loadedPresetPath.isEmpty() && processor.presetName.isNotEmpty())
        index = names.indexOf(processor.presetName);

    currentIndex = index;
    if (index >= 0)
        processor.lastLoadedPresetIndex = static_cast<float>(index);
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
    tickItem(menu, index + 1);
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

    // The file just written. Saved outside the tree it is not listed: select nothing rather than a
    // namesake, and load nothing over the sound that was just saved. A failed write must not load
    // the older file of that name either.
    const int index = indexOfPath(file.getFullPathName());
    currentIndex = index;
    tickItem(menu, index + 1);
    if (index >= 0 && written)
    {
        processor.lastLoadedPresetIndex = static_cast<float>(index);
        show(index);
    }
    return written;
}

bool PresetCatalogue::canDeleteCurrentPreset() const
{
    // JUCE reports deleting a missing file as success; only an existing preset is offered.
    const auto path = paths[currentIndex];
    return path.isNotEmpty() && juce::File(path).existsAsFile();
}

bool PresetCatalogue::deleteCurrentPreset()
{
    if (!canDeleteCurrentPreset() || !juce::File(paths[currentIndex]).deleteFile())
        return false;

    const int oldIndex = currentIndex;
    rebuildCatalogue(processor.getSettings().presetsPath);
    const int index = previousIndex(oldIndex, names.size());
    if (index >= 0)
    {
        currentIndex = index;
        show(index);
    }
    return true;
}

void PresetCatalogue::revertPreset()
{
    if (juce::isPositiveAndBelow(currentIndex, paths.size()) &&
        processor.loadPresetFile(juce::File(paths[currentIndex])))
        processor.lastLoadedPresetIndex = static_cast<float>(currentIndex);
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
    // Nothing selected: the sound is a preset that is not listed, or a host's state.
    const auto name =
        juce::isPositiveAndBelow(currentIndex, names.size()) ? names[currentIndex] : processor.presetName;
    return name + (modified ? "*" : "");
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
