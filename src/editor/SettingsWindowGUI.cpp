#include "editor/SettingsWindowGUI.h"

#include "editor/SettingsWindowLayout.h"

namespace tessmark
{
namespace layout = settingswindow;

namespace
{
void styleHeading(juce::Label& label, const juce::String& text, const juce::Font& font)
{
    label.setText(text, juce::dontSendNotification);
    label.setFont(font);
    label.setJustificationType(juce::Justification::centred);
    label.setEditable(false);
    label.setColour(juce::Label::textColourId, juce::Colour(layout::kTextColour));
    label.setColour(juce::TextEditor::textColourId, juce::Colour(layout::kEditingTextColour));
    label.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
}
} // namespace

SettingsGUI::SettingsGUI(PluginSettings& settingsToEdit) : settings(settingsToEdit)
{
    styleHeading(titleLabel, layout::kTitleText, juce::Font(layout::kTitleFontHeight, juce::Font::bold));
    noteLabel.setName("noteLabel");
    styleHeading(noteLabel, layout::kNoteText, juce::Font(layout::kNoteFontHeight, juce::Font::italic));

    const struct
    {
        pathSetting& row;
        const layout::Row& place;
        const juce::String& value;
    } rows[] = {{settingsRow, layout::kSettingsRow, settings.settingsPath},
                {presetsRow, layout::kPresetsRow, settings.presetsPath},
                {samplesRow, layout::kSamplesRow, settings.samplesPath},
                {irRow, layout::kIrRow, settings.irFilesPath}};
    for (const auto& r : rows)
    {
        r.row.setLabelText(r.place.label);
        r.row.setPath(r.value, juce::dontSendNotification);
    }

    legacyToggle.setButtonText(layout::kLegacyText);
    newsfeedToggle.setButtonText(layout::kNewsfeedText);
    guiSizeToggle.setButtonText(layout::kGuiSizeText);
    legacyToggle.setToggleState(settings.usingLegacyParameters, juce::dontSendNotification);
    newsfeedToggle.setToggleState(settings.newsfeedDisabled, juce::dontSendNotification);
    guiSizeToggle.setToggleState(settings.guiSizeSaved, juce::dontSendNotification);

    saveButton.setName("saveButton");
    saveButton.setButtonText("Save");
    saveButton.addListener(this);
    cancelButton.setName("cancelButton");
    cancelButton.setButtonText("Cancel");
    cancelButton.addListener(this);

    for (auto* child : std::initializer_list<juce::Component*>{
             &titleLabel, &noteLabel, &settingsRow, &presetsRow, &samplesRow, &irRow, &saveButton,
             &cancelButton, &legacyToggle, &newsfeedToggle, &guiSizeToggle})
        addAndMakeVisible(child);

    setSize(layout::kWidth, layout::kHeight);
}

SettingsGUI::~SettingsGUI()
{
    message.reset();
    saveButton.removeListener(this);
    cancelButton.removeListener(this);
}

void SettingsGUI::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(layout::kPanelColour));
}

void SettingsGUI::resized()
{
    const auto width = getWidth();
    titleLabel.setBounds(layout::titleBounds(width));
    noteLabel.setBounds(layout::noteBounds(width));
    // The rows keep the size they were built with.
    settingsRow.setTopLeftPosition(0, layout::kSettingsRow.y);
    presetsRow.setTopLeftPosition(0, layout::kPresetsRow.y);
    samplesRow.setTopLeftPosition(0, layout::kSamplesRow.y);
    irRow.setTopLeftPosition(0, layout::kIrRow.y);
    legacyToggle.setBounds(layout::legacyBounds());
    newsfeedToggle.setBounds(layout::newsfeedBounds());
    guiSizeToggle.setBounds(layout::guiSizeBounds(width));
    saveButton.setBounds(layout::saveBounds());
    cancelButton.setBounds(layout::cancelBounds());
}

void SettingsGUI::buttonClicked(juce::Button* button)
{
    if (button == &saveButton)
        save();
    else if (button == &cancelButton)
        hideWindow();
}

void SettingsGUI::save()
{
    settings.settingsPath = settingsRow.getPath();
    settings.presetsPath = presetsRow.getPath();
    settings.samplesPath = samplesRow.getPath();
    settings.irFilesPath = irRow.getPath();
    settings.newsfeedDisabled = newsfeedToggle.getToggleState();
    settings.usingLegacyParameters = legacyToggle.getToggleState();
    settings.guiSizeSaved = guiSizeToggle.getToggleState();

    if (settings.saveSettings())
    {
        hideWindow();
        showMessage(layout::kRestartMessage);
        return;
    }

    // Nothing would apply after a restart: say so, and leave the window open with its edits to try again.
    showMessage(juce::String(layout::kFailureMessageStart) + "\n" +
                settings.getSettingsFile().getFullPathName() + "\n\n" + layout::kFailureMessageEnd);
}

void SettingsGUI::hideWindow()
{
    if (auto* window = getParentComponent())
        window->setVisible(false);
}

void SettingsGUI::showMessage(const juce::String& text)
{
    message = std::make_unique<juce::AlertWindow>(layout::kMessageTitle, text,
                                                  juce::MessageBoxIconType::NoIcon, this);
    message->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey),
                       juce::KeyPress(juce::KeyPress::escapeKey));

    // Only the message this callback belongs to is closed: a newer one may have replaced it meanwhile.
    message->enterModalState(true,
                             juce::ModalCallbackFunction::create(
                                 [safeThis = juce::Component::SafePointer<SettingsGUI>(this),
                                  shown = juce::Component::SafePointer<juce::AlertWindow>(message.get())](int)
                                 {
                                     if (safeThis != nullptr && shown != nullptr &&
                                         safeThis->message.get() == shown.getComponent())
                                         safeThis->message.reset();
                                 }),
                             false);
}

} // namespace tessmark
