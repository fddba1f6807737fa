#include "editor/KelvaneAudioProcessorEditor.h"

#include "core/KelvaneAudioProcessor.h"
#include "editor/WindowManagerAtoms.h"
#include "resources/Artwork.h"
#include "resources/Typefaces.h"

#include <cmath>

namespace tessmark
{
using namespace editorlayout;

namespace
{
bool operator==(Size a, Size b)
{
    return a.width == b.width && a.height == b.height;
}
} // namespace

KelvaneAudioProcessorEditor::KelvaneAudioProcessorEditor(KelvaneAudioProcessor& p)
    : juce::AudioProcessorEditor(p), owner(p), backgroundImage(resources::background())
{
    // Before a program that builds the editor itself opens the display (the plug-in did it on loading).
    internWindowManagerAtoms();
    // Before the first text is measured: nothing then looks for a system font.
    resources::useEmbeddedFacesAsDefaults();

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
    setConstrainer(&constrainer);

    startTimer(50);
}

KelvaneAudioProcessorEditor::~KelvaneAudioProcessorEditor()
{
    stopTimer();
    cancelPendingUpdate();

    // Only the size changes in the file: another instance may have saved its settings since this
    // one read them.
    auto& settings = owner.getSettings();
    if (settings.guiSizeSaved)
        settings.saveEditorSize(owner.currentWidth, owner.currentHeight);

    setLookAndFeel(nullptr);
    resizeCorner.reset();
    window.reset();
}

void KelvaneAudioProcessorEditor::paint(juce::Graphics& g)
{
    if (panelArea.contains(getLocalBounds().toFloat()) || !backgroundImage.isValid())
        return;

    // A host's size off the ratio: the panel's outermost columns or rows, drawn outwards to the edges.
    // The window draws over whatever of them reaches under it.
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
    g.fillAll(backgroundImage.getPixelAt(0, kBaseHeight - 1));
    const auto& p = panelArea;
    if (p.getX() > 0.0f)
    {
        const int top = juce::roundToInt(p.getY());
        const int height = juce::roundToInt(p.getHeight());
        const int right = static_cast<int>(std::floor(p.getRight())) - 1;
        g.drawImage(backgroundImage, 0, top, static_cast<int>(std::ceil(p.getX())) + 1, height, 0, 0, 1,
                    kBaseHeight);
        g.drawImage(backgroundImage, right, top, getWidth() - right, height, kBaseWidth - 1, 0, 1,
                    kBaseHeight);
    }
    if (p.getY() > 0.0f)
    {
        const int left = juce::roundToInt(p.getX());
        const int width = juce::roundToInt(p.getWidth());
        const int bottom = static_cast<int>(std::floor(p.getBottom())) - 1;
        g.drawImage(backgroundImage, left, 0, width, static_cast<int>(std::ceil(p.getY())) + 1, 0, 0,
                    kBaseWidth, 1);
        g.drawImage(backgroundImage, left, bottom, width, getHeight() - bottom, 0, kBaseHeight - 1,
                    kBaseWidth, 1);
    }
}

void KelvaneAudioProcessorEditor::resized()
{
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());
    if (width <= 0.0f || height <= 0.0f)
        return;

    // At the sizes of the table the width decides the scale (the height is within a pixel of it).
    // At any other size the whole window is fitted in, centred.
    float scale = width / static_cast<float>(kBaseWidth);
    if (std::abs(height - static_cast<float>(kBaseHeight) * scale) >= 1.0f)
        scale = std::min(scale, height / static_cast<float>(kBaseHeight));
    panelArea = juce::Rectangle<float>(static_cast<float>(kBaseWidth) * scale,
                                       static_cast<float>(kBaseHeight) * scale)
                    .withCentre({width * 0.5f, height * 0.5f});
    if (panelArea.getWidth() >= width - 1.0f && panelArea.getHeight() >= height - 1.0f)
        panelArea.setPosition(0.0f, 0.0f);

    if (window != nullptr)
        window->setTransform(
            juce::AffineTransform::scale(scale).translated(panelArea.getX(), panelArea.getY()));
    if (resizeCorner != nullptr)
        resizeCorner->setBounds(getWidth() - kCornerSize, getHeight() - kCornerSize, kCornerSize,
                                kCornerSize);

    // What is kept is a size of the table, also when a host gave another.
    const auto kept = fitWithinLimits({getWidth(), getHeight()});
    owner.currentWidth = kept.width;
    owner.currentHeight = kept.height;
}

void KelvaneAudioProcessorEditor::parentSizeChanged()
{
    // JUCE's LV2 wrapper sizes its frame to whatever the host says and the editor to what the
    // constrainer allows, without telling the host; the rest of the frame would show black.
    if (owner.wrapperType == juce::AudioProcessor::wrapperType_LV2)
        triggerAsyncUpdate();
}

void KelvaneAudioProcessorEditor::handleAsyncUpdate()
{
    auto* frame = getParentComponent();
    if (frame == nullptr)
        return;
    const auto area = getLocalArea(frame, frame->getLocalBounds());
    const Size offered{area.getWidth(), area.getHeight()};
    if (offered == Size{getWidth(), getHeight()})
    {
        hostSizeAnswered = {0, 0};
        return;
    }
    if (offered.width <= 0 || offered.height <= 0)
        return;

    // The wrapper passes a size on to the host only when the editor changes by itself: take the
    // host's size, then ask for the size that fits in it. A host that gives the same size again
    // after that keeps it: it gets it filled, the panel fitted in.
    const bool askedBefore = offered == hostSizeAnswered;
    hostSizeAnswered = offered;
    setSize(offered.width, offered.height);
    if (!askedBefore)
    {
        const auto wanted = fitWithinLimits(offered);
        setSize(wanted.width, wanted.height);
    }
}

void KelvaneAudioProcessorEditor::timerCallback()
{
    if (window != nullptr)
        window->refreshFromProcessor();
}

} // namespace tessmark
