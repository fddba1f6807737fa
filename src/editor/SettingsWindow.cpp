/*
 * Wraps the settings content in a desktop window whose close button only hides it, and opens that
 * window on top, centred over the editor window. The content is lent to the window rather than
 * owned, so it keeps its edits across every hide and reopen.
 */
#include "editor/SettingsWindow.h"

#include "editor/SettingsWindowLayout.h"
#include "ui/DialogLookAndFeel.h"

namespace tessmark
{
namespace layout = settingswindow;

KX_SettingsDocumentWindow::KX_SettingsDocumentWindow()
    : juce::DocumentWindow(layout::kWindowTitle, juce::Colour(DialogLookAndFeel::kPanel),
                           juce::DocumentWindow::closeButton, true)
{
    setUsingNativeTitleBar(true);
    setVisible(false);
}

void KX_SettingsDocumentWindow::closeButtonPressed()
{
    setVisible(false);
}

KX_SettingsWindow::KX_SettingsWindow(juce::Component& ownerWindow, PluginSettings& settingsToEdit)
    : owner(ownerWindow), settings(settingsToEdit), gui(settings)
{
}

KX_SettingsWindow::~KX_SettingsWindow()
{
    // The window still points at the lent content here; it must let go before the members are
    // destroyed, since `gui` goes before `documentWindow`.
    documentWindow.clearContentComponent();
}

void KX_SettingsWindow::open()
{
    documentWindow.setAlwaysOnTop(true);
    documentWindow.setContentNonOwned(&gui, true);
    documentWindow.centreAroundComponent(&owner, gui.getWidth(), gui.getHeight());
    documentWindow.setVisible(true);
    documentWindow.toFront(true);
}

} // namespace tessmark
