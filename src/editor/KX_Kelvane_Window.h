#pragma once

#include "editor/AboutBox.h"
#include "editor/DecayPanel.h"
#include "editor/EditorLayout.h"
#include "editor/KX_ComboBox.h"
#include "editor/KX_PresetMenu.h"
#include "editor/SettingsWindow.h"
#include "news/KX_NewsFeedComponent.h"
#include "ui/FilmStripKnob.h"
#include "ui/KX_ImageButton.h"
#include "ui/KX_ScaledImage.h"
#include "ui/KX_SwappableImage.h"
#include "ui/KX_TextButton.h"
#include "ui/PluginLookAndFeel.h"
#include "ui/TarnwellLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace tessmark
{
class KelvaneAudioProcessor;

/** The editor's content, always laid out at 1300 x 896; the editor shows it through one scale
    transform. It builds every control, binds knobs and switches to their parameters, runs the preset bar
    and the menus, and mirrors the processor every tick. It reads parameters and a few processor fields
    and never touches the audio side. Message thread only. */
class KX_Kelvane_Window : public juce::Component,
                          public juce::Slider::Listener,
                          public juce::ComboBox::Listener,
                          public juce::Button::Listener,
                          private FilmStripKnob::GestureListener
{
public:
    explicit KX_Kelvane_Window(KelvaneAudioProcessor& processor);
    ~KX_Kelvane_Window() override;

    void paint(juce::Graphics&) override {}
    void resized() override;

    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragStarted(juce::Slider* slider) override;
    void sliderDragEnded(juce::Slider* slider) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void buttonClicked(juce::Button* button) override;

    /** The 50 ms update: locks, algorithm, knobs, switches, plates, readout and the preset's name. */
    void refreshFromProcessor();
    /** Selects the preset the processor loaded last (by its file, or by name after a host's state) and
        shows its name, with "*" when modified; selects nothing when it is not listed. */
    void syncPresetMenu();
    void updateAlgorithmLabels(bool force);
    void setParameterWithGesture(KX_FloatParameterBase& parameter, float value);

    // The preset bar and the popup.
    /** Loads catalogue entry i unless its file is the one loaded last. */
    void loadCatalogueEntry(int index);
    /** Steps to the previous (-1) or next (+1) preset with wrap-around, past files that do not load. */
    void stepPreset(int direction);
    void savePresetAs();
    /** Asks before deleting; offered only for a preset file that exists. */
    void deletePreset(const juce::File& file);
    void revertPreset();
    void randomise();

    // Entries of the logo menu that open windows of their own.
    void showAboutBox();
    void showSettingsWindow();
    void handleLogoMenu(int itemId);

    /** The save dialog as the user sees it: JUCE's own dialog by default, so that it behaves alike on
        every desktop; a build may prefer the system's. */
    bool useNativeFileChooser = false;

    // Controls, for the editor and for tests that drive the window as a user would.
    FilmStripKnob& getKnob(int index) { return *knobs[static_cast<size_t>(index)]; }
    KX_ImageButton& getSwitch(int index) { return *switches[static_cast<size_t>(index)]; }
    KX_ImageButton& getHqSwitch() { return *hqSwitch; }
    KX_TextButton& getBarButton(int which) { return *barButtons[static_cast<size_t>(which)]; }
    KX_PresetMenu& getPresetMenu() { return presetMenu; }
    KX_ComboBox& getAlgoMenu() { return algoMenu; }
    KX_ComboBox& getLogoMenu() { return logoMenu; }
    juce::Label& getParamLabel() { return paramLabel; }
    const KX_SwappableImage& getPlate(int which) const { return which == 0 ? param1Plate : param2Plate; }
    const juce::String& getParam1Prefix() const { return param1Prefix; }
    const juce::String& getParam2Prefix() const { return param2Prefix; }
    KX_NewAboutComponent& getAboutBox() { return aboutBox; }
    KX_SettingsWindow& getSettingsWindow() { return settingsWindow; }
    const KX_NewsFeedComponent& getNewsBell() const { return newsFeed; }
    DecayPanel& getDecayPanel() { return *decayPanel; }

private:
    void knobGestureStarted(FilmStripKnob& knob) override;
    void knobGestureEnded(FilmStripKnob& knob) override;
    void markPresetModified();
    void copyLocksToProcessor();
    void updateReadout();
    /** What the readout shows for a parameter: its prefix and its value in the LED face's words. */
    juce::String readoutFor(int parameterIndex);
    void updateVersionLabel();
    int knobIndexOf(const juce::Slider* slider) const;
    int switchIndexOf(const juce::Button* button) const;
    void finishSave(const juce::File& file);
    /** The folder (or the file saved last) the save dialog opens at. */
    juce::File saveStartLocation() const;
    void showAlert(const juce::String& title, const juce::String& message, std::function<void()> onOk);
    void setEditorSize(editorlayout::Size size);
    std::unique_ptr<KX_ImageButton> makeSwitch(const editorlayout::Switch& spec);

    KelvaneAudioProcessor& processor;
    bool startupResync = false;
    juce::Image backgroundImage;
    KX_ScaledImage background;
    std::unique_ptr<pluginLookAndFeel> mainLookAndFeel;
    std::unique_ptr<TarnwellLookAndFeel> labelLookAndFeel;
    // Every child given one of the two look-and-feels explicitly is declared after them, so it goes
    // first.
    std::unique_ptr<juce::Drawable> logo;
    KX_ComboBox logoMenu{"logoMenu"};
    std::array<std::unique_ptr<KX_TextButton>, editorlayout::kNumPresetBarButtons> barButtons;
    KX_PresetMenu presetMenu;
    juce::Label versionLabel, algoLabel, paramLabel;
    juce::String param1Prefix, param2Prefix;
    KX_ComboBox algoMenu{"algoMenu"};
    int lastAlgorithm = -1;
    std::array<std::unique_ptr<FilmStripKnob>, editorlayout::kNumKnobs> knobs;
    std::array<std::unique_ptr<KX_ImageButton>, editorlayout::kNumSwitches> switches;
    std::unique_ptr<KX_ImageButton> hqSwitch;
    KX_SwappableImage param1Plate, param2Plate;
    std::unique_ptr<DecayPanel> decayPanel;
    KX_NewsFeedComponent newsFeed;
    juce::String currentPresetName;
    juce::Random random;
    juce::Random algorithmRandom;
    juce::uint32 seenStateGeneration = 0;

    std::unique_ptr<juce::FileChooser> saveChooser;
    juce::Component::SafePointer<juce::AlertWindow> openAlert;

    // Both close with the window, whatever is open on them.
    KX_NewAboutComponent aboutBox;
    KX_SettingsWindow settingsWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KX_Kelvane_Window)
};

} // namespace tessmark
