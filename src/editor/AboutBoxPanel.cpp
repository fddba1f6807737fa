/*
 * Builds the about panel: a logo, labels for the version, build, description, credits and footer,
 * and a close button, all styled through one helper and placed at fixed coordinates from the
 * layout constants. paint draws the gradient body, its edge and a rule. buttonClicked hides the
 * parent component, which closes the box. The look-and-feel is set in the constructor and cleared
 * in the destructor.
 */
#include "editor/AboutBoxPanel.h"

#include "core/PluginIdentity.h"
#include "editor/AboutBoxLayout.h"
#include "resources/Artwork.h"
#include "resources/Typefaces.h"

namespace tessmark
{
namespace
{
juce::Font regular(float height)
{
    return juce::Font(resources::regularTypeface()).withHeight(height);
}

juce::Font bold(float height)
{
    return juce::Font(resources::boldTypeface()).withHeight(height);
}

// Shared label setup: fixed text, no border, no horizontal squeezing (minimum scale 1), ink faded
// by inkAlpha, and no mouse clicks, so clicks go to the panel beneath.
void style(juce::Label& label, const juce::String& name, const juce::String& text, const juce::Font& font,
           juce::Justification justification, float inkAlpha = 1.0f)
{
    label.setName(name);
    label.setText(text, juce::dontSendNotification);
    label.setFont(font);
    label.setJustificationType(justification);
    label.setEditable(false);
    label.setMinimumHorizontalScale(1.0f);
    label.setBorderSize({});
    label.setColour(juce::Label::textColourId, juce::Colour(aboutbox::kInk).withMultipliedAlpha(inkAlpha));
    label.setInterceptsMouseClicks(false, false);
}
} // namespace

// The loop below reads kCredits[i] for each i under creditNames.size(), so the table's length is
// pinned here.
static_assert(std::size(aboutbox::kCredits) == 5, "one pair of labels per credit");

KX_AboutGUI::KX_AboutGUI()
{
    // The destructor sets it back to nullptr.
    setLookAndFeel(&look);
    setTitle(juce::String("About ") + aboutbox::kTitleText);

    logo = resources::logo();
    // resources::logo() may return null; the panel then shows no logo, and resized skips it.
    if (logo != nullptr)
    {
        // Recolours the logo's black to the panel's ink so it shows on the dark body.
        logo->replaceColour(juce::Colours::black, juce::Colour(aboutbox::kInk));
        logo->setInterceptsMouseClicks(false, false);
        addAndMakeVisible(*logo);
    }

    // The word mark says the name; the label carries it for screen readers.
    style(titleLabel, aboutbox::kTitleName, aboutbox::kTitleText, bold(aboutbox::kVersionFontHeight),
          juce::Justification::centred);
    // Added hidden: it takes the logo area, but only the word mark is seen.
    addChildComponent(titleLabel);
    style(versionLabel, aboutbox::kVersionName, versionText(), bold(aboutbox::kVersionFontHeight),
          juce::Justification::centred);
    style(buildLabel, aboutbox::kBuildName, buildText(), regular(aboutbox::kBuildFontHeight),
          juce::Justification::centred, aboutbox::kSecondaryInk);
    style(contentLabel, aboutbox::kContentName, aboutbox::kDescription,
          regular(aboutbox::kDescriptionFontHeight), juce::Justification::centred);
    auto headingFont = bold(aboutbox::kHeadingFontHeight);
    headingFont.setExtraKerningFactor(aboutbox::kHeadingTracking);
    style(creditsHeading, aboutbox::kCreditsName, aboutbox::kCreditsHeadingText, headingFont,
          juce::Justification::centredLeft, aboutbox::kSecondaryInk);
    style(footerLabel, aboutbox::kFooterName, juce::String::fromUTF8(aboutbox::kFooterText),
          regular(aboutbox::kFooterFontHeight), juce::Justification::centred, aboutbox::kSecondaryInk);
    for (auto* label : {&versionLabel, &buildLabel, &contentLabel, &creditsHeading, &footerLabel})
        addAndMakeVisible(*label);

    for (size_t i = 0; i < creditNames.size(); ++i)
    {
        const auto& credit = aboutbox::kCredits[i];
        style(creditNames[i], aboutbox::kCreditsName, credit.name, bold(aboutbox::kCreditFontHeight),
              juce::Justification::centredLeft);
        style(creditLicences[i], aboutbox::kCreditsName, credit.licence, regular(aboutbox::kCreditFontHeight),
              juce::Justification::centredLeft, aboutbox::kSecondaryInk + 0.15f);
        addAndMakeVisible(creditNames[i]);
        addAndMakeVisible(creditLicences[i]);
    }

    closeButton =
        std::make_unique<KX_TextButton>(juce::Colour(aboutbox::kInk), juce::Colour(aboutbox::kAccent));
    closeButton->setName(aboutbox::kCloseName);
    closeButton->setButtonText(aboutbox::kCloseText);
    closeButton->setTitle("Close");
    // A transparent fill leaves only the button text over the panel gradient.
    closeButton->setColour(juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    closeButton->laf.font = regular(aboutbox::kCloseFontHeight);
    closeButton->addListener(this);
    addAndMakeVisible(*closeButton);
}

KX_AboutGUI::~KX_AboutGUI()
{
    // Stops listening before the button is destroyed, then drops the look-and-feel set in the
    // constructor.
    closeButton->removeListener(this);
    setLookAndFeel(nullptr);
}

juce::String KX_AboutGUI::versionText()
{
    return juce::String("Version ") + identity::versionString;
}

juce::String KX_AboutGUI::buildText()
{
    // The separator bytes are UTF-8, hence fromUTF8; the JUCE version comes from the library at
    // run time.
    return juce::String("Build ") + aboutbox::kBuild + juce::String::fromUTF8("  \xc2\xb7  ") +
           juce::SystemStats::getJUCEVersion();
}

void KX_AboutGUI::paint(juce::Graphics& g)
{
    // Inset by half the edge stroke so the 2-unit line stays inside the bounds: at 1040 x 800 the
    // body runs from (1, 1) to (1039, 799).
    const auto body = getLocalBounds().toFloat().reduced(aboutbox::kEdgeThickness * 0.5f);
    g.setGradientFill(juce::ColourGradient(juce::Colour(aboutbox::kPanelTop), 0.0f, 0.0f,
                                           juce::Colour(aboutbox::kPanelBottom), 0.0f, body.getBottom(),
                                           false));
    g.fillRoundedRectangle(body, aboutbox::kCornerSize);
    g.setColour(juce::Colour(aboutbox::kInk).withAlpha(aboutbox::kEdgeInk));
    g.drawRoundedRectangle(body, aboutbox::kCornerSize, aboutbox::kEdgeThickness);

    // A fine rule between what Kelvane is and what it is built with.
    g.setColour(juce::Colour(aboutbox::kInk).withAlpha(aboutbox::kRuleInk));
    // The rule is 2 units tall at y = 350, and 900 wide at the full 1040 panel width.
    g.fillRect(juce::Rectangle<float>(static_cast<float>(aboutbox::kMargin),
                                      static_cast<float>(aboutbox::kRuleY),
                                      static_cast<float>(getWidth() - 2 * aboutbox::kMargin), 2.0f));
}

void KX_AboutGUI::resized()
{
    if (logo != nullptr)
        logo->setTransformToFit(aboutbox::kLogoArea.toFloat(), juce::RectanglePlacement::centred);
    titleLabel.setBounds(aboutbox::kLogoArea);
    versionLabel.setBounds(aboutbox::kVersionArea);
    buildLabel.setBounds(aboutbox::kBuildArea);
    contentLabel.setBounds(aboutbox::kDescriptionArea);
    creditsHeading.setBounds(aboutbox::kCreditsHeadingArea);
    for (size_t i = 0; i < creditNames.size(); ++i)
    {
        // Row i starts at 414 + 46 i, so the fifth row spans 598 to 644, clear of the footer at
        // 656; the name takes the left 300 units and the licence the rest.
        juce::Rectangle<int> row(aboutbox::kMargin,
                                 aboutbox::kCreditsTop + static_cast<int>(i) * aboutbox::kCreditRowHeight,
                                 getWidth() - 2 * aboutbox::kMargin, aboutbox::kCreditRowHeight);
        creditNames[i].setBounds(row.removeFromLeft(aboutbox::kCreditNameWidth));
        creditLicences[i].setBounds(row);
    }
    footerLabel.setBounds(aboutbox::kFooterArea);
    closeButton->setBounds(aboutbox::kCloseArea);
}

void KX_AboutGUI::buttonClicked(juce::Button* button)
{
    // Hides whatever parent holds the panel; in the about box that is the dimming overlay, so the
    // box closes.
    if (button == closeButton.get())
        if (auto* overlay = getParentComponent())
            overlay->setVisible(false);
}

} // namespace tessmark
