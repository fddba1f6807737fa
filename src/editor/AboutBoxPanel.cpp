#include "editor/AboutBoxPanel.h"

#include "editor/AboutBoxLayout.h"
#include "resources/Artwork.h"

namespace tessmark
{

KX_AboutGUI::KX_AboutGUI() : logo(resources::aboutLogo())
{
    const struct
    {
        juce::Label& label;
        const char* name;
        juce::String text;
        juce::Justification justification;
    } labels[] = {
        {titleLabel, aboutbox::kTitleName, aboutbox::kTitleText, juce::Justification::centred},
        {versionLabel, aboutbox::kVersionName, versionText(), juce::Justification::centred},
        {contentLabel, aboutbox::kContentName, contentText(), juce::Justification::centredLeft},
        {footerLabel, aboutbox::kFooterName, aboutbox::kFooterText, juce::Justification::centred},
    };
    for (const auto& l : labels)
    {
        l.label.setName(l.name);
        l.label.setText(l.text, juce::dontSendNotification);
        l.label.setJustificationType(l.justification);
        l.label.setEditable(false);
        l.label.setColour(juce::Label::textColourId, juce::Colour(aboutbox::kTextColour));
        l.label.setColour(juce::TextEditor::textColourId, juce::Colour(aboutbox::kEditingTextColour));
        l.label.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        addAndMakeVisible(l.label);
    }
    contentLabel.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);

    closeButton = std::make_unique<KX_TextButton>(juce::Colour(aboutbox::kCloseTextColour),
                                                  juce::Colour(aboutbox::kCloseTextColour));
    closeButton->setName(aboutbox::kCloseName);
    closeButton->setButtonText(aboutbox::kCloseText);
    closeButton->setTitle("Close");
    closeButton->setColour(juce::TextButton::buttonColourId, juce::Colour(aboutbox::kCloseButtonColour));
    closeButton->laf.font = juce::Font(aboutbox::kCloseFontHeight);
    closeButton->addListener(this);
    addAndMakeVisible(*closeButton);
}

KX_AboutGUI::~KX_AboutGUI()
{
    closeButton->removeListener(this);
}

juce::String KX_AboutGUI::versionText()
{
    return juce::String("v") + aboutbox::kVersion + " (" + aboutbox::kBuild + ")" +
           "\r\nFramework version: " + aboutbox::kFrameworkBuild;
}

juce::String KX_AboutGUI::contentText()
{
    juce::String text(aboutbox::kDescription);
    text << "\r\n";
    for (const auto* line : aboutbox::kContentLines)
        text << "\r\n" << line;
    return text;
}

void KX_AboutGUI::paint(juce::Graphics& g)
{
    const auto w = static_cast<float>(juce::jmax(getWidth() - 1, 0));
    const auto h = static_cast<float>(juce::jmax(getHeight() - 1, 0));
    const juce::Rectangle<float> panel(0.5f, 0.5f, w, h);
    g.setColour(juce::Colour(aboutbox::kPanelColour));
    g.fillRoundedRectangle(panel, aboutbox::kCornerSize);
    g.setColour(juce::Colour(aboutbox::kFrameColour));
    g.drawRoundedRectangle(panel, aboutbox::kCornerSize, aboutbox::kFrameThickness);

    if (logo.isValid())
        g.drawImageAt(logo, static_cast<int>(getWidth() / 2 - logo.getWidth() / 2), aboutbox::kLogoTop);
}

void KX_AboutGUI::resized()
{
    const auto width = getWidth();
    titleLabel.setBounds(aboutbox::titleBounds(width));
    versionLabel.setBounds(aboutbox::versionBounds(width));
    contentLabel.setBounds(aboutbox::contentBounds(width));
    footerLabel.setBounds(aboutbox::footerBounds(width));
    closeButton->setBounds(aboutbox::closeBounds(width));
}

void KX_AboutGUI::buttonClicked(juce::Button* button)
{
    if (button == closeButton.get())
        if (auto* overlay = getParentComponent())
            overlay->setVisible(false);
}

} // namespace tessmark
