/*
 * Shows the plug-in's folder paths and three switches in a fixed grid, and writes them back only
 * on Save. The constructor copies each setting into its control without notifications, and
 * `resized` places the controls by the grid helpers from the layout header. Save copies every
 * control into the shared settings object, then either hides the window and announces the restart,
 * or leaves it open with a failure message that names the settings file. Cancel only hides the
 * window, so unsaved edits remain in the controls. Messages are asynchronous alert windows owned
 * through `message`, of which at most one is held at a time.
 */
#include "editor/SettingsWindowGUI.h"

#include "editor/SettingsWindowLayout.h"
#include "resources/Typefaces.h"

namespace tessmark
{
namespace layout = settingswindow;

namespace
{
// Applies one static text style: not editable, no border, and a horizontal scale of 1 so the text
// is never squeezed; `ink` is the alpha applied to the panel's ink colour.
void styleHeading(juce::Label& label, const juce::String& text, juce::Font font, float ink,
                  juce::Justification justification)
{
    label.setText(text, juce::dontSendNotification);
    label.setFont(font);
    label.setJustificationType(justification);
    label.setEditable(false);
    label.setBorderSize({});
    label.setMinimumHorizontalScale(1.0f);
    label.setColour(juce::Label::textColourId, juce::Colour(DialogLookAndFeel::kInk).withAlpha(ink));
}

// Both headings use this bold font with extra letter spacing; `paint` measures its text width to
// decide where the heading's rule starts.
juce::Font headingFont()
{
    auto font = juce::Font(resources::boldTypeface()).withHeight(layout::kHeadingFontHeight);
    font.setExtraKerningFactor(layout::kHeadingTracking);
    return font;
}
} // namespace

SettingsGUI::SettingsGUI(PluginSettings& settingsToEdit) : settings(settingsToEdit)
{
    // Set before any control is styled, so every child draws with the dialog look; the destructor
    // removes it again.
    setLookAndFeel(&look);
    styleHeading(titleLabel, layout::kTitleText, headingFont(), layout::kHeadingInk,
                 juce::Justification::centredLeft);
    styleHeading(optionsLabel, layout::kOptionsText, headingFont(), layout::kHeadingInk,
                 juce::Justification::centredLeft);
    noteLabel.setName("noteLabel");
    styleHeading(noteLabel, layout::kNoteText,
                 juce::Font(resources::regularTypeface()).withHeight(layout::kTextHeight), layout::kNoteInk,
                 juce::Justification::centredLeft);

    // One table binds each row to its grid place and to the setting it shows, so labels and paths
    // cannot get out of step; the members are references into the settings object.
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
        // Loaded silently: filling in the rows is not a user edit.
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
    DialogLookAndFeel::markPrimary(saveButton);
    cancelButton.setName("cancelButton");
    cancelButton.setButtonText("Cancel");
    cancelButton.addListener(this);

    for (auto* child : std::initializer_list<juce::Component*>{
             &titleLabel, &noteLabel, &settingsRow, &presetsRow, &samplesRow, &irRow, &saveButton,
             &cancelButton, &legacyToggle, &newsfeedToggle, &guiSizeToggle, &optionsLabel})
        addAndMakeVisible(child);

    // The size is set here because `open` centres the window using this component's width and
    // height before it is shown.
    setSize(layout::kWidth, layout::kHeight);
}

SettingsGUI::~SettingsGUI()
{
    // The alert uses `look`, so it is destroyed before the look and feel is removed.
    message.reset();
    setLookAndFeel(nullptr);
    saveButton.removeListener(this);
    cancelButton.removeListener(this);
}

void SettingsGUI::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(DialogLookAndFeel::kPanel));

    // Fine rules after the two headings, as the panel draws them after its group titles.
    g.setColour(juce::Colour(DialogLookAndFeel::kInk).withAlpha(0.18f));
    // Each rule starts 12 px after the heading's measured text and ends one margin before the
    // right edge; for example, text 60 px wide at x = 24 gives a rule from 96 to 596 in the 620 px
    // window.
    for (const auto* heading : {&titleLabel, &optionsLabel})
    {
        const auto font = heading->getFont();
        const auto textEnd =
            heading->getX() + juce::roundToInt(font.getStringWidthFloat(heading->getText())) + 12;
        g.fillRect(textEnd, heading->getBounds().getCentreY(), getWidth() - layout::kMargin - textEnd, 1);
    }
}

void SettingsGUI::resized()
{
    using namespace layout;
    const int width = getWidth();
    // With the layout constants, this is 620 - 120 - 24 = 476 px, starting at the field column.
    const int fieldWidth = width - kFieldX - kMargin;
    titleLabel.setBounds(kMargin, kPathsHeadingY, width - 2 * kMargin, kHeadingHeight);
    const struct
    {
        pathSetting& row;
        const Row& place;
    } rows[] = {
        {settingsRow, kSettingsRow}, {presetsRow, kPresetsRow}, {samplesRow, kSamplesRow}, {irRow, kIrRow}};
    for (const auto& r : rows)
        r.row.setBounds(kMargin, rowY(r.place.row), width - 2 * kMargin, kRowHeight);

    optionsLabel.setBounds(kMargin, kOptionsHeadingY, width - 2 * kMargin, kHeadingHeight);
    int toggle = 0;
    // Placed from top to bottom as newsfeed, GUI size, legacy, regardless of the order in which
    // they were set up.
    for (auto* button : {&newsfeedToggle, &guiSizeToggle, &legacyToggle})
        button->setBounds(kFieldX, toggleY(toggle++), fieldWidth, kRowHeight);

    // The row is 572 px wide. Save takes x 492 to 596 and Cancel takes 376 to 480, with 12 px
    // gaps, and the note gets what is left, from 24 to 364.
    auto buttons = juce::Rectangle<int>(kMargin, kButtonsY, width - 2 * kMargin, kRowHeight);
    saveButton.setBounds(buttons.removeFromRight(kButtonWidth));
    buttons.removeFromRight(kColumnGap);
    cancelButton.setBounds(buttons.removeFromRight(kButtonWidth));
    buttons.removeFromRight(kColumnGap);
    noteLabel.setBounds(buttons);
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
    // Every control is copied over, including those left unchanged, so the file always reflects
    // what the window shows.
    settings.settingsPath = settingsRow.getPath();
    settings.presetsPath = presetsRow.getPath();
    settings.samplesPath = samplesRow.getPath();
    settings.irFilesPath = irRow.getPath();
    settings.newsfeedDisabled = newsfeedToggle.getToggleState();
    settings.usingLegacyParameters = legacyToggle.getToggleState();
    settings.guiSizeSaved = guiSizeToggle.getToggleState();

    // The window is hidden only after a successful write, and the restart notice follows.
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
    // The parent is the window holding this content; hiding it keeps every edit in the controls.
    if (auto* window = getParentComponent())
        window->setVisible(false);
}

void SettingsGUI::showMessage(const juce::String& text)
{
    // Assigning the new alert destroys any earlier one still open, so only the latest message is
    // shown.
    message = std::make_unique<juce::AlertWindow>(layout::kMessageTitle, text,
                                                  juce::MessageBoxIconType::NoIcon, this);
    message->setLookAndFeel(&look);
    // Return and Escape both press the single OK button.
    message->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey),
                       juce::KeyPress(juce::KeyPress::escapeKey));

    // Only the message this callback belongs to is closed: a newer one may have replaced it meanwhile.
    message->enterModalState(true,
                             juce::ModalCallbackFunction::create(
                                 [safeThis = juce::Component::SafePointer<SettingsGUI>(this),
                                  shown = juce::Component::SafePointer<juce::AlertWindow>(message.get())](int)
                                 {
                                     // The callback clears `message` only if this editor still
                                     // exists and still holds the alert the callback was created
                                     // for.
                                     if (safeThis != nullptr && shown != nullptr &&
                                         safeThis->message.get() == shown.getComponent())
                                         safeThis->message.reset();
                                 }),
                             false);
}

} // namespace tessmark
