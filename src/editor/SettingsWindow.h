#pragma once

#include "core/PluginSettings.h"
#include "editor/SettingsWindowGUI.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessmark
{

/** The desktop window that shows the settings; closing it only hides it, so the edits stay. */
class KX_SettingsDocumentWindow : public juce::DocumentWindow
{
public:
    KX_SettingsDocumentWindow();
    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KX_SettingsDocumentWindow)
};

/** Holds the settings window for the editor window, which owns it; never shown itself. The window and
    its content live as long as the editor window and close with it, whatever is open on them. */
class KX_SettingsWindow : public juce::Component
{
public:
    /** `owner` is the editor window the settings window opens over. */
    KX_SettingsWindow(juce::Component& owner, PluginSettings& settings);
    ~KX_SettingsWindow() override;

    /** Shows the window on top, centred over the editor window, with the controls as they were left. */
    void open();
    bool isOpen() const { return documentWindow.isVisible(); }

    KX_SettingsDocumentWindow& getDocumentWindow() noexcept { return documentWindow; }
    SettingsGUI& getGui() noexcept { return gui; }

private:
    juce::Component& owner;
    PluginSettings& settings;
    KX_SettingsDocumentWindow documentWindow;
    SettingsGUI gui;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KX_SettingsWindow)
};

} // namespace tessmark
