#include "editor/KelvaneAudioProcessorEditor.h"

#include "core/KelvaneAudioProcessor.h"

namespace tessmark
{
using namespace editorlayout;

KelvaneAudioProcessorEditor::KelvaneAudioProcessorEditor(KelvaneAudioProcessor& p)
    : juce::AudioProcessorEditor(p), owner(p)
{
    setTitle("Kelvane");

    window = std::make_unique<KX_Kelvane_Window>(owner);
    addAndMakeVisible(*window);
    window->setBounds(0, 0, kBaseWidth, kBaseHeight);

    resizeCorner = std::make_unique<KX_ResizableCornerComponent>(this, &constrainer);
    resizeCorner->resetSize = {kDefaultSize.width, kDefaultSize.height};
    addAndMakeVisible(*resizeCorner);
    resizeCorner->setAlpha(0.0f);

    // Stored sizes stay as they are; only the size used is brought into the limits.
    const auto& settings = owner.getSettings();
    const auto first =
        constrainToLimits(settings.guiSizeSaved ? Size{settings.savedWidth, settings.savedHeight}
                                                : Size{owner.currentWidth, owner.currentHeight});
    setSize(first.width, first.height);

    constrainer.setSizeLimits(kMinimumSize.width, kMinimumSize.height, kMaximumSize.width,
                              kMaximumSize.height);
    constrainer.setFixedAspectRatio(kAspectRatio);
    setConstrainer(&constrainer);

    startTimer(50);
}

KelvaneAudioProcessorEditor::~KelvaneAudioProcessorEditor()
{
    stopTimer();

    // Only the size changes in the file: another instance may have saved its settings since this
    // one read them.
    auto& settings = owner.getSettings();
    if (settings.guiSizeSaved)
        settings.saveEditorSize(getWidth(), getHeight());

    setLookAndFeel(nullptr);
    resizeCorner.reset();
    window.reset();
}

void KelvaneAudioProcessorEditor::resized()
{
    // Only the width decides the scale; the fixed aspect ratio keeps the height in step.
    const float scale = static_cast<float>(getWidth()) / static_cast<float>(kBaseWidth);
    if (window != nullptr)
        window->setTransform(juce::AffineTransform::scale(scale));
    if (resizeCorner != nullptr)
        resizeCorner->setBounds(getWidth() - kCornerSize, getHeight() - kCornerSize, kCornerSize,
                                kCornerSize);
    owner.currentWidth = getWidth();
    owner.currentHeight = getHeight();
}

void KelvaneAudioProcessorEditor::timerCallback()
{
    if (window != nullptr)
        window->refreshFromProcessor();
}

} // namespace tessmark
