/*
 * Shows the about panel centred over a translucent dimming, and hides itself on Escape or on a
 * click outside the panel; it starts hidden.
 */
#include "editor/AboutBox.h"

#include "editor/AboutBoxLayout.h"

namespace tessmark
{

KX_NewAboutComponent::KX_NewAboutComponent()
    : panelWidth(aboutbox::kPanelWidth), panelHeight(aboutbox::kPanelHeight)
{
    setTitle(juce::String("About ") + aboutbox::kTitleText);
    setFocusContainerType(FocusContainerType::keyboardFocusContainer);
    addAndMakeVisible(aboutGui);
    setVisible(false);
}

void KX_NewAboutComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(aboutbox::kDimColour));
    // The shadow follows the panel's bounds, so it lands wherever resized centred the panel.
    juce::DropShadow(juce::Colours::black.withAlpha(0.6f), aboutbox::kShadowRadius, {0, 8})
        .drawForRectangle(g, aboutGui.getBounds());
}

void KX_NewAboutComponent::resized()
{
    aboutGui.setBounds(getLocalBounds().withSizeKeepingCentre(panelWidth, panelHeight));
}

void KX_NewAboutComponent::mouseDown(const juce::MouseEvent& event)
{
    // Only the dimming reaches here: the panel takes its own clicks.
    if (!aboutGui.getBounds().contains(event.getPosition()))
        setVisible(false);
}

bool KX_NewAboutComponent::keyPressed(const juce::KeyPress& key)
{
    // Other keys return false, so they go on to other handlers.
    if (key != juce::KeyPress::escapeKey)
        return false;
    setVisible(false);
    return true;
}

} // namespace tessmark
