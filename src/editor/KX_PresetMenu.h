#pragma once

#include "core/PresetCatalogue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tessmark
{
class KelvaneAudioProcessor;

/** The preset selector: shows the preset's name (with "*" when modified) and pops up the preset files
    of the presets folder tree. It never loads anything itself: the chosen catalogue index goes to
    onEntryChosen, so choosing works by index, whatever the text shown. */
class KX_PresetMenu : public juce::ComboBox
{
public:
    explicit KX_PresetMenu(KelvaneAudioProcessor& processor);

    /** Rebuilds the catalogue from the folder (the tree may have changed since) and shows it. */
    void showPopup() override;
    /** Return or space opens the popup; the arrow keys step to the previous or next preset. */
    bool keyPressed(const juce::KeyPress& key) override;

    PresetCatalogue catalogue;
    int maxColumns = 1;
    bool popupOpensUpwards = false;
    juce::Component* menuTarget = this;

    std::function<void(int index)> onEntryChosen;
    std::function<void(int direction)> onStep;
    /** Opens the presets folder in the system's file browser; replaceable for tests. */
    std::function<void(const juce::File&)> revealFolder = [](const juce::File& folder)
    { folder.revealToUser(); };

    static constexpr int kOpenFolderId = -1;

    /** The popup as it would be shown now: sub-menus for folders, the tick on the selected entry, then
        "Open presets folder". */
    juce::PopupMenu buildMenu() const;
    /** What the popup does with a result: an entry, the folder, or nothing. */
    void handleMenuResult(int result);

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    KelvaneAudioProcessor& processor;
    static void menuFinished(int result, KX_PresetMenu* menu);
    static void addNodes(juce::PopupMenu& menu, const PresetMenuNode& node);
};

} // namespace tessmark
