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
}

void KX_NewAboutComponent::resized()
{
    aboutGui.setBounds(getLocalBounds().withSizeKeepingCentre(panelWidth, panelHeight));
}

} // namespace tessmark
