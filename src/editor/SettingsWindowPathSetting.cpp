#include "editor/SettingsWindowPathSetting.h"

#include "editor/SettingsWindowLayout.h"
#include "resources/Typefaces.h"

namespace tessmark
{
namespace layout = settingswindow;

pathSetting::pathSetting()
{
    nameLabel.setJustificationType(juce::Justification::centredRight);
    nameLabel.setEditable(false);
    nameLabel.setBorderSize({});
    nameLabel.setMinimumHorizontalScale(1.0f);
    nameLabel.setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);

    pathEditor.setMultiLine(false);
    pathEditor.setReadOnly(true);
    pathEditor.setScrollbarsShown(false);
    pathEditor.setCaretVisible(false);
    pathEditor.setPopupMenuEnabled(true);
    pathEditor.setIndents(8, 0);
    pathEditor.setJustification(juce::Justification::centredLeft);
    pathEditor.setFont(juce::Font(resources::regularTypeface()).withHeight(layout::kTextHeight));
    nameLabel.setFont(juce::Font(resources::boldTypeface()).withHeight(layout::kTextHeight));

    browseButton.setButtonText(layout::kBrowseText);
    browseButton.addListener(this);

    addAndMakeVisible(nameLabel);
    addAndMakeVisible(pathEditor);
    addAndMakeVisible(browseButton);
}

pathSetting::~pathSetting()
{
    chooser.reset();
    browseButton.removeListener(this);
}

void pathSetting::paint(juce::Graphics&) {}

void pathSetting::resized()
{
    // The label column, the field, and the button at the row's end, on the window's grid.
    auto row = getLocalBounds();
    nameLabel.setBounds(row.removeFromLeft(layout::kLabelWidth));
    row.removeFromLeft(layout::kColumnGap);
    browseButton.setBounds(row.removeFromRight(layout::kBrowseWidth));
    row.removeFromRight(layout::kColumnGap / 2);
    pathEditor.setBounds(row);
    showEndOfPath();
}

void pathSetting::showEndOfPath()
{
    // The end of a long path tells the folders apart; its start is the same for all rows.
    // Asking for the caret at the far left scrolls as far as the text goes, which puts its end at the
    // field's right edge (a short path does not move).
    pathEditor.moveCaretToEnd();
    pathEditor.scrollEditorToPositionCaret(0, 0);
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
    showEndOfPath();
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
