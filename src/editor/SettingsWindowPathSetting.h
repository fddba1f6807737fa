#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tessmark
{

/** One folder row of the settings window: its name, the folder as text (its end in view), and a button
    that picks another folder; laid out on the window's grid at whatever width the window gives it. The row
   keeps the folder to itself; the settings change only when the window is saved. */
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

    /** The field and its name, for tests that look at what the row shows. */
    const juce::TextEditor& getPathEditor() const noexcept { return pathEditor; }
    const juce::Label& getNameLabel() const noexcept { return nameLabel; }

    /** The system's own chooser where there is one (JUCE falls back to its browser where there is none);
        false always shows JUCE's browser, which tests can drive. */
    void setPreferNativeChooser(bool prefer) noexcept { preferNativeChooser = prefer; }

private:
    void showEndOfPath();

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
