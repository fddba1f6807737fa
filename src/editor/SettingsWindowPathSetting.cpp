#include "editor/SettingsWindowPathSetting.h"

#include "editor/SettingsWindowLayout.h"

namespace tessmark
{
namespace layout = settingswindow;

pathSetting::pathSetting()
{
    nameLabel.setFont(juce::Font(layout::kRowLabelFontHeight, juce::Font::bold));
    nameLabel.setJustificationType(juce::Justification::centredLeft);
    nameLabel.setEditable(false);
    nameLabel.setColour(juce::Label::textColourId, juce::Colour(layout::kTextColour));
    nameLabel.setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);

    pathEditor.setMultiLine(false);
    pathEditor.setReadOnly(true);
    pathEditor.setScrollbarsShown(false);
    pathEditor.setCaretVisible(false);
    pathEditor.setPopupMenuEnabled(true);

    browseButton.setButtonText(layout::kBrowseText);
    browseButton.addListener(this);

    addAndMakeVisible(nameLabel);
    addAndMakeVisible(pathEditor);
    addAndMakeVisible(browseButton);
    setSize(layout::kRowWidth, layout::kRowHeight);
}

pathSetting::~pathSetting()
{
    chooser.reset();
    browseButton.removeListener(this);
}

void pathSetting::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(layout::kPanelColour));
}

void pathSetting::resized()
{
    nameLabel.setBounds(layout::rowLabelBounds());
    pathEditor.setBounds(layout::rowEditorBounds());
    browseButton.setBounds(layout::rowBrowseBounds());
}

void pathSetting::setLabelText(const juce::String& text)
{
    nameLabel.setText(text, juce::dontSendNotification);
    // A screen reader names the folder and its button after the row, not "...".
    const auto name = text.trimCharactersAtEnd(":");
    pathEditor.setTitle(name + " folder");
    browseButton.setTitle("Choose the " + name + " folder");
}

void pathSetting::setPath(const juce::String& newPath, juce::NotificationType notification)
{
    path = newPath;
    pathEditor.setText(path, notification == juce::sendNotification);
    // The end of a long path tells the folders apart; its start is the same for all rows.
    pathEditor.moveCaretToEnd();
}

juce::String pathSetting::asFolderPath(const juce::File& folder)
{
    return folder.getFullPathName().trimCharactersAtEnd("/\\") + "/";
}

void pathSetting::chooseFolder(const juce::File& folder)
{
    setPath(asFolderPath(folder), juce::sendNotification);
}

void pathSetting::buttonClicked(juce::Button* button)
{
    if (button != &browseButton)
        return;

    // Asynchronous, so no modal loop runs inside the host; the row may be gone when the user answers.
    chooser = std::make_unique<juce::FileChooser>(
        layout::kChooserTitle, juce::File::getSpecialLocation(juce::File::userHomeDirectory), juce::String(),
        preferNativeChooser);
    const auto chooserFlags =
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
    chooser->launchAsync(
        chooserFlags,
        [safeThis = juce::Component::SafePointer<pathSetting>(this)](const juce::FileChooser& fc)
        {
            const auto result = fc.getResult();
            if (safeThis != nullptr && result != juce::File())
                safeThis->chooseFolder(result);
        });
}

} // namespace tessmark
