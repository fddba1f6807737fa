#pragma once

#include "core/PluginSettings.h"
#include "editor/SettingsWindowPathSetting.h"
#include "ui/DialogLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tessmark
{

/** The content of the settings window: four folder rows, three switches, Save and Cancel. The controls
    keep what the user changed until the next Save, also across Cancel; only Save touches the settings
    and the file. */
class SettingsGUI : public juce::Component, public juce::Button::Listener
{
public:
    explicit SettingsGUI(PluginSettings& settings);
    ~SettingsGUI() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    /** The message shown last (restart, or the failed save), while it is open; else nullptr. */
    juce::AlertWindow* getOpenMessage() const noexcept { return message.get(); }

private:
    void save();
    void hideWindow();
    void showMessage(const juce::String& text);

    PluginSettings& settings;
    DialogLookAndFeel look; // before every control, so it outlives them
    juce::Label titleLabel, noteLabel;
    pathSetting settingsRow, presetsRow, samplesRow, irRow;
    juce::TextButton saveButton, cancelButton;
    juce::ToggleButton legacyToggle, newsfeedToggle, guiSizeToggle;
    juce::Label optionsLabel;

    // Asynchronous and owned here, so it closes with the editor instead of outliving what it is about.
    std::unique_ptr<juce::AlertWindow> message;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SettingsGUI)
};

} // namespace tessmark
