#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tessmark
{

/** One folder row of the settings window: its name, the folder as text, and a button that picks another
    folder. The row keeps the folder to itself; the settings change only when the window is saved. */
class pathSetting : public juce::Component, public juce::Button::Listener
{
public:
    pathSetting();
    ~pathSetting() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    void setLabelText(const juce::String& text);
    juce::String getLabelText() const { return nameLabel.getText(); }

    /** The folder as it will be saved, and as the row shows it. */
    const juce::String& getPath() const noexcept { return path; }
    void setPath(const juce::String& newPath, juce::NotificationType notification);

    /** A folder picked by the user: stored by its full path with exactly one "/" after it, which is how
        every folder in the settings ends (a chosen root folder gives "/", not "//"). */
    void chooseFolder(const juce::File& folder);
    static juce::String asFolderPath(const juce::File& folder);

    /** The system's own chooser where there is one (JUCE falls back to its browser where there is none);
        false always shows JUCE's browser, which tests can drive. */
    void setPreferNativeChooser(bool prefer) noexcept { preferNativeChooser = prefer; }

private:
    juce::String path;
    juce::Label nameLabel;
    juce::TextEditor pathEditor;
    juce::TextButton browseButton;

    // Destroyed first: an open chooser closes with the row, without calling back.
    std::unique_ptr<juce::FileChooser> chooser;
    bool preferNativeChooser = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(pathSetting)
};

} // namespace tessmark
