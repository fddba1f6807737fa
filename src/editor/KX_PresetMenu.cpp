/*
 * Presents the preset catalogue as a combo box whose popup is rebuilt from the presets folder each
 * time it opens. A chosen result goes from the async popup through menuFinished to
 * handleMenuResult, which passes a catalogue index to onEntryChosen or the root folder to
 * revealFolder; the arrow keys bypass the popup and go to onStep.
 */
#include "editor/KX_PresetMenu.h"

#include "editor/NamedComboBoxAccessibility.h"

#include "core/KelvaneAudioProcessor.h"

namespace tessmark
{

KX_PresetMenu::KX_PresetMenu(KelvaneAudioProcessor& owner) : catalogue(owner), processor(owner)
{
    // The title is the name the accessibility handler reports for this box.
    setTitle("Preset");
    setDescription("Choose a preset; the arrow keys step through them");
}

void KX_PresetMenu::addNodes(juce::PopupMenu& menu, const PresetMenuNode& node)
{
    // Recurses depth first, so each folder becomes a sub-menu of its own children; an empty folder
    // still gets an empty sub-menu.
    for (const auto& child : node.children)
    {
        if (child.isFolder)
        {
            juce::PopupMenu sub;
            addNodes(sub, child);
            menu.addSubMenu(child.name, sub);
        }
        else
        {
            menu.addItem(child.itemId, child.name, true, child.ticked);
        }
    }
}

juce::PopupMenu KX_PresetMenu::buildMenu() const
{
    juce::PopupMenu menu;
    // The popup is drawn with this box's look-and-feel rather than the default.
    menu.setLookAndFeel(&getLookAndFeel());
    addNodes(menu, catalogue.menu);
    menu.addSeparator();
    menu.addItem(kOpenFolderId, "Open presets folder");
    return menu;
}

void KX_PresetMenu::showPopup()
{
    // Files may have been added, removed or renamed since the last walk: walk again and find the
    // selected file by its path.
    // The settings window may have moved the presets folder since.
    catalogue.rebuildCatalogue(processor.getSettings().presetsPath);

    // The popup is at least as wide as the box and anchors to menuTarget, which the owner may
    // point at another component.
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent(menuTarget)
                             .withMinimumWidth(getWidth())
                             .withMaximumNumColumns(maxColumns)
                             .withStandardItemHeight(40)
                             .withPreferredPopupDirection(
                                 popupOpensUpwards ? juce::PopupMenu::Options::PopupDirection::upwards
                                                   : juce::PopupMenu::Options::PopupDirection::downwards);

    // Dropped if the menu is gone by the time the popup closes.
    buildMenu().showMenuAsync(options, juce::ModalCallbackFunction::forComponent(menuFinished, this));
}

void KX_PresetMenu::menuFinished(int result, KX_PresetMenu* menu)
{
    if (menu != nullptr)
        menu->handleMenuResult(result);
}

void KX_PresetMenu::handleMenuResult(int result)
{
    hidePopup();

    // Item ids are the catalogue index plus one, so result 3 chooses index 2; zero, a dismissed
    // popup, does nothing beyond closing it.
    if (result > 0)
    {
        if (onEntryChosen)
            onEntryChosen(result - 1);
    }
    else if (result == kOpenFolderId)
    {
        if (revealFolder)
            revealFolder(juce::File(catalogue.rootFolder));
    }
}

bool KX_PresetMenu::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey || key == juce::KeyPress::spaceKey)
    {
        showPopup();
        return true;
    }
    const int code = key.getKeyCode();
    const int direction = (code == juce::KeyPress::upKey || code == juce::KeyPress::leftKey)      ? -1
                          : (code == juce::KeyPress::downKey || code == juce::KeyPress::rightKey) ? 1
                                                                                                  : 0;
    // With a modifier held the key is not consumed, so shortcuts still reach the parent.
    if (direction != 0 && key.getModifiers().isAnyModifierKeyDown() == false)
    {
        if (onStep)
            onStep(direction);
        return true;
    }
    return false;
}

std::unique_ptr<juce::AccessibilityHandler> KX_PresetMenu::createAccessibilityHandler()
{
    return createNamedComboBoxHandler(*this);
}

} // namespace tessmark
