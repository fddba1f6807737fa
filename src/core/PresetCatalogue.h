#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace tessmark
{
class KelvaneAudioProcessor;

/** One node of the preset menu: a folder with its children, or a preset with its menu item ID
    (catalogue index + 1). The editor turns the tree into its popup menu. */
struct PresetMenuNode
{
    juce::String name;
    bool isFolder = false;
    int itemId = 0;
    bool ticked = false;
    std::vector<PresetMenuNode> children;
};

/** The ".aup" files under the presets folder in menu order, and the operations of the preset bar. The
    dialogs and alerts belong to the editor; everything here works without a GUI. Message thread. */
class PresetCatalogue
{
public:
    explicit PresetCatalogue(KelvaneAudioProcessor& processor);

    /** Walks the folder depth first in natural order of the full paths; a folder's presets get
        consecutive indices at the folder's place. The selected file stays selected at its new index
        (-1 when it is gone). */
    void rebuildCatalogue(const juce::String& folder);

    /** Loads entry i unless its file is the one loaded last (edits made since then stay); false when
        nothing was loaded. */
    bool loadCatalogueEntry(int index);
    /** Selects the entry of the preset the processor loaded last: by its path, or by name after a
        host's state; nothing (-1) when it is not listed. */
    void selectLoadedPreset();
    /** -1 for an empty path or one that is not listed. */
    int indexOfPath(const juce::String& path) const;
    /** Moves the tick of the menu tree to entry i (none for -1). */
    void tickEntry(int index) { tickItem(menu, index + 1); }

    /** Move currentIndex with wrap-around and show the entry (which loads it). */
    void selectPreviousPreset();
    void selectNextPreset();
    static int previousIndex(int current, int count) noexcept;
    static int nextIndex(int current, int count) noexcept;

    /** What follows the save dialog: writes the file, rebuilds the catalogue and selects the saved
        preset. False when the file could not be written. */
    bool savePresetTo(const juce::File& file);
    /** Whether the current entry is a preset file that exists, so that deleting it means something. */
    bool canDeleteCurrentPreset() const;
    /** What follows a confirmed delete: removes the current entry's file, rebuilds and selects the
        previous entry. False when there was nothing to delete or it could not be removed. */
    bool deleteCurrentPreset();
    /** What follows a confirmed revert: reloads the current entry and clears the modified mark. */
    void revertPreset();

    void setPresetModified(bool isModified);
    /** The current entry's name, with "*" when modified. */
    juce::String getDisplayText() const;

    /** Set by the editor: show an entry's text with an asynchronous change notification, which leads
        to loadCatalogueEntry. Without it (no editor) the entry is loaded at once. */
    std::function<void(int index, const juce::String& text)> showEntry;
    /** Set by the editor: show a text (the modified mark) with an asynchronous notification. */
    std::function<void(const juce::String& text)> showText;

    juce::String rootFolder;
    juce::StringArray names;
    juce::StringArray paths;
    int currentIndex = 0;
    bool modified = false;
    PresetMenuNode menu; // root: a folder node without a name

    /** Symbolic links may loop; a walk deeper or wider than this is cut off. */
    static constexpr int kMaxFolderDepth = 16;
    static constexpr int kMaxFolders = 4096;

private:
    static void tickItem(PresetMenuNode& node, int itemId);
    void walk(const juce::File& folder, PresetMenuNode& node, int depth, int& foldersLeft);
    void show(int index);

    KelvaneAudioProcessor& processor;
};

/** Looks for "00 - INIT.aup" in the folders directly inside the presets folder and loads the first
    found; called by the processor's constructor. */
void loadInitialPreset(KelvaneAudioProcessor& processor);

constexpr const char* kInitialPresetName = "00 - INIT";

} // namespace tessmark
