// The decay display: its figures against kelvane-render's, the picture following the settings, the
// switches, its accessible text, closing the editor while it renders, and screenshots per algorithm.
#include "EditorFixture.h"
#include "core/ProcessorFixture.h"
#include "editor/DecayRenderer.h"
#include "editor/EditorLayout.h"

#include <algorithm>
#include <cmath>
#include <regex>

using namespace tessmark;
using namespace tessmark::test;

namespace
{
constexpr double kRate = 48000.0;

juce::File factoryPreset(const char* path)
{
    return juce::File(KELVANE_FACTORY_PRESETS).getChildFile(path);
}

/** The broadband T30 kelvane-render reports for a preset's impulse response. */
double rendererT30(const juce::File& preset)
{
    juce::ChildProcess child;
    if (!child.start(juce::StringArray{KELVANE_RENDER_PATH, "--ir", "--preset", preset.getFullPathName(),
                                       "--rate", juce::String(kRate), "--json"},
                     juce::ChildProcess::wantStdOut))
        return std::nan("");
    const auto parsed = juce::JSON::parse(child.readAllProcessOutput());
    child.waitForProcessToFinish(60000);
    return parsed.isArray() && parsed.size() > 0 ? static_cast<double>(parsed[0]["broadband"]["t30"])
                                                 : std::nan("");
}

void setAlgorithm(KelvaneAudioProcessor& processor, int algorithm)
{
    auto& type = processor.getParameter(kType);
    type.setValueNotifyingHost(type.getRange().convertTo0to1(static_cast<float>(algorithm)));
    runSilentBlock(processor); // the engine re-ranges Param 1 and Param 2, as in a host
}

/** Runs the message loop until the picture shows the processor's settings and the cross-fade is over. */
bool waitForPicture(EditorFixture& f, int timeoutMs = 20000)
{
    auto& panel = f.window().getDecayPanel();
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        pumpMessages(20);
        const auto wanted = DecaySettings::of(*f.processor, kRate);
        if (panel.getShownSettings() != nullptr && *panel.getShownSettings() == wanted &&
            !panel.isRendering())
        {
            pumpMessages(250); // the cross-fade
            return true;
        }
    }
    return false;
}

juce::Image displayImage(EditorFixture& f)
{
    auto& display = f.window().getDecayPanel().getDisplay();
    return display.createComponentSnapshot(display.getLocalBounds(), true, 1.0f);
}

/** Share of pixels that differ by more than a faint shade. */
double differingShare(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return 1.0;
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            const int d = std::abs(p.getRed() - q.getRed()) + std::abs(p.getGreen() - q.getGreen()) +
                          std::abs(p.getBlue() - q.getBlue()) + std::abs(p.getAlpha() - q.getAlpha());
            differing += d > 24 ? 1 : 0;
        }
    return static_cast<double>(differing) / (a.getWidth() * a.getHeight());
}

EditorFixture& prepared(EditorFixture& f)
{
    f.processor->setPlayConfigDetails(2, 2, kRate, 256);
    f.processor->prepareToPlay(kRate, 256);
    return f;
}
} // namespace

TEST(DecayDisplay, DecayTimeOfFactoryPresetsMatchesTheRenderer)
{
    // One preset per algorithm, among them the longest (Deep Space, which the display's render cuts at
    // 15 s). Modulation and the pitch shifters start from a random phase in every instance, so a
    // preset's decay time differs from run to run (by up to 5 % for Wooden Room, 2 % for Octave Shimmer
    // at Mod 0): both sides take the median of five renders.
    const char* presets[] = {
        "Rooms/Small Drum Room.aup",   "Halls/Concert Hall.aup",     "Plates/Snare Plate.aup",
        "Plates/Vocal Plate.aup",      "Springs/Spring Tank.aup",    "Ambient/Deep Space.aup",
        "Ambient/Endless Cloud.aup",   "Shimmer/Octave Shimmer.aup", "Special FX/Metal Shift.aup",
        "Special FX/Vowel A Hall.aup", "Rooms/Tiled Bathroom.aup",
    };
    const auto median = [](std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    ScopedSettingsRoot root;
    for (const char* path : presets)
    {
        SCOPED_TRACE(path);
        KelvaneAudioProcessor processor(KelvaneAudioProcessor::Unattached{});
        ASSERT_TRUE(processor.loadPresetFile(factoryPreset(path)));
        std::vector<double> shown, measured;
        for (int run = 0; run < 5; ++run)
        {
            DecayRenderer renderer; // a new instance: a new modulation phase
            const auto summary = renderer.render(DecaySettings::of(processor, kRate), {});
            ASSERT_TRUE(summary.has_value());
            // The response is measured down to 65 dB or for 15 s, no further.
            EXPECT_LE(summary->lengthSeconds, DecayRenderer::Limits::maxSeconds + 0.02);
            shown.push_back(summary->broadband.t30);
            measured.push_back(rendererT30(factoryPreset(path)));
        }
        const double expected = median(measured);
        ASSERT_TRUE(std::isfinite(expected));
        EXPECT_NEAR(median(shown), expected, 0.03 * expected);
    }
}

TEST(DecayDisplay, PictureFollowsTimeToneAndAlgorithmAndRepeatsItself)
{
    EditorFixture f;
    prepared(f);
    auto& editor = f.open();
    editor.setSize(650, 448);
    setAlgorithm(*f.processor, kHall);
    ASSERT_TRUE(waitForPicture(f));
    const auto hall = displayImage(f);
    auto& time = f.processor->getParameter(kTime);
    auto& tone = f.processor->getParameter(kTone);
    const float time0 = time.getValue(), tone0 = tone.getValue();

    struct Change
    {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"Time", [&] { time.setValueNotifyingHost(time0 + 0.15f); }},
        {"Tone", [&] { tone.setValueNotifyingHost(tone0 * 0.4f); }},
        {"algorithm", [&] { setAlgorithm(*f.processor, kPlate1); }},
    };
    for (const auto& change : changes)
    {
        SCOPED_TRACE(change.what);
        change.apply();
        ASSERT_TRUE(waitForPicture(f));
        EXPECT_GT(differingShare(displayImage(f), hall), 0.01);

        // Back to the same settings: the same picture, but for a pixel or two where the modulation,
        // which runs on from another phase, moves a curve by a hair.
        setAlgorithm(*f.processor, kHall);
        time.setValueNotifyingHost(time0);
        tone.setValueNotifyingHost(tone0);
        ASSERT_TRUE(waitForPicture(f));
        EXPECT_LT(differingShare(displayImage(f), hall), 0.001);
    }
}

TEST(DecayDisplay, FreezeFlattensActiveOffGreysAndScreenReadersHearTheFigures)
{
    EditorFixture f;
    prepared(f);
    auto& editor = f.open();
    editor.setSize(650, 448);
    editor.addToDesktop(0); // screen readers reach what is on screen
    editor.setVisible(true);
    ASSERT_TRUE(waitForPicture(f));
    auto& display = f.window().getDecayPanel().getDisplay();
    const auto live = displayImage(f);

    auto* handler = display.getAccessibilityHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->getTitle(), "Decay");
    const auto value = handler->getValueInterface()->getCurrentValueAsString();
    EXPECT_TRUE(std::regex_match(value.toStdString(),
                                 std::regex("[0-9.]+ s; low [0-9.]+, mid [0-9.]+, high [0-9.]+ s")))
        << value;
    EXPECT_TRUE(display.getDecayText().startsWith("RT ")) << display.getDecayText();
    EXPECT_TRUE(display.getDecayText().endsWith(" s")) << display.getDecayText();
    // The text is the broadband figure the value leads with.
    EXPECT_EQ(display.getDecayText().fromFirstOccurrenceOf("RT ", false, false),
              value.upToFirstOccurrenceOf(";", false, false));

    f.processor->getParameter(kActive).setValueNotifyingHost(0.0f);
    pumpMessages(200);
    EXPECT_GT(differingShare(displayImage(f), live), 0.005) << "greyed";
    f.processor->getParameter(kActive).setValueNotifyingHost(1.0f);

    f.processor->getParameter(kFreeze).setValueNotifyingHost(1.0f);
    pumpMessages(200);
    EXPECT_EQ(display.getDecayText(), juce::String("RT ") + juce::String::charToString(0x221e));
    EXPECT_EQ(handler->getValueInterface()->getCurrentValueAsString(), "infinite, frozen");
    EXPECT_GT(differingShare(displayImage(f), live), 0.01) << "flat lines";

    f.processor->getParameter(kFreeze).setValueNotifyingHost(0.0f);
    pumpMessages(200);
    EXPECT_LT(differingShare(displayImage(f), live), 0.001) << "the same sound again";
}

TEST(DecayDisplay, ClosingTheEditorDuringARenderStopsIt)
{
    // The longest factory preset renders for the longest time; closing meets the render under way.
    EditorFixture f;
    prepared(f);
    ASSERT_TRUE(f.processor->loadPresetFile(factoryPreset("Ambient/Deep Space.aup")));
    for (int round = 0; round < 3; ++round)
    {
        f.open();
        auto& panel = f.window().getDecayPanel();
        const auto deadline = juce::Time::getMillisecondCounter() + 5000;
        while (!panel.isRendering() && juce::Time::getMillisecondCounter() < deadline)
            pumpMessages(1);
        pumpMessages(2 + 5 * round); // somewhere inside the render
        f.close();
    }
    // And the processor plays on as before.
    juce::AudioBuffer<float> block(2, 256);
    block.clear();
    block.setSample(0, 0, 1.0f);
    juce::MidiBuffer midi;
    f.processor->processBlock(block, midi);
    EXPECT_TRUE(std::isfinite(block.getMagnitude(0, 256)));
}

TEST(DecayDisplay, ScreenshotsPerAlgorithmAt433And650)
{
    EditorFixture f;
    prepared(f);
    auto& editor = f.open();
    auto folder = juce::File(KELVANE_SCREENSHOT_DIR).getChildFile("decay");
    folder.createDirectory();
    for (int algorithm = 0; algorithm < kNumAlgorithms; ++algorithm)
    {
        setAlgorithm(*f.processor, algorithm);
        ASSERT_TRUE(waitForPicture(f)) << algorithm;
        const auto name = f.processor->getParameter(kType).getCurrentValueAsText().replaceCharacter(' ', '-');
        for (const int width : {433, 650})
        {
            const auto size = editorlayout::constrainToLimits({width, 0});
            editor.setSize(size.width, size.height);
            const auto image = editor.createComponentSnapshot(editor.getLocalBounds(), true, 1.0f);
            const auto file = folder.getChildFile(juce::String(algorithm) + "-" + name + "-" +
                                                  juce::String(width) + ".png");
            file.deleteFile();
            juce::FileOutputStream out(file);
            ASSERT_TRUE(out.openedOk());
            juce::PNGImageFormat().writeImageToStream(image, out);
        }
    }
}
