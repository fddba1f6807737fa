// The embedded artwork as the editor shows it: sizes and frame layout, knobs that turn without wobbling,
// switches that read on or off at a glance, plates whose captions fit, and the fonts with every glyph the
// editor draws. The whole set is also written to screenshots/artwork, composited as the editor lays it out
// at the smallest, default and largest editor sizes, for a person to look at.

#include "resources/Artwork.h"
#include "resources/Typefaces.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cmath>
#include <functional>

namespace
{
using namespace tessmark::resources;

constexpr int knobWidth = 107;
constexpr int knobHeight = 103;
constexpr int knobFrames = 128;

struct Pixel
{
    float r, g, b, a; // 0..1, not premultiplied
    float luminance() const { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }
};

Pixel pixelAt(const juce::Image& image, int x, int y)
{
    const auto c = image.getPixelAt(x, y);
    return {c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha()};
}

/** Counts the pixels of the area that pass the test. */
int countPixels(const juce::Image& image, juce::Rectangle<int> area, const std::function<bool(Pixel)>& test)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += test(pixelAt(image, x, y)) ? 1 : 0;
    return count;
}

/** The warm accent as it is lit: bright, clearly red-yellow rather than grey or cream. */
bool isLitAccent(Pixel p)
{
    return p.a > 0.5f && p.r > 0.75f && p.r - p.b > 0.45f;
}

juce::Rectangle<int> frameArea(int frame)
{
    return {0, frame * knobHeight, knobWidth, knobHeight};
}

/** The bounds of the solid part of a knob frame (the cap and its track, not its glow or shadow). */
juce::Rectangle<int> solidBounds(const juce::Image& strip, int frame)
{
    const auto area = frameArea(frame);
    int left = area.getRight(), right = area.getX(), top = area.getBottom(), bottom = area.getY();
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (pixelAt(strip, x, y).a > 0.9f)
            {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
    return {left, top - area.getY(), right - left, bottom - top};
}

struct PlateCase
{
    Plate plate;
    int width;
    const char* name;
};

constexpr std::array<PlateCase, 11> plates{{
    {Plate::size, 121, "size"},
    {Plate::midGain, 121, "midGain"},
    {Plate::chirp, 121, "chirp"},
    {Plate::bloom, 121, "bloom"},
    {Plate::pitchA, 121, "pitchA"},
    {Plate::freq, 121, "freq"},
    {Plate::formant, 121, "formant"},
    {Plate::lfCut, 120, "lfCut"},
    {Plate::pitchB, 120, "pitchB"},
    {Plate::bandMix, 120, "bandMix"},
    {Plate::peak, 120, "peak"},
}};

struct SwitchCase
{
    SwitchArt art;
    int x; // where the window places it, at y 648
    const char* name;
};

constexpr std::array<SwitchCase, 3> switches{{
    {SwitchArt::active, 118, "active"},
    {SwitchArt::freeze, 582, "freeze"},
    {SwitchArt::limiter, 1046, "limiter"},
}};
constexpr int switchY = 648;

TEST(Artwork, EveryImageHasItsSizeAndTheStripItsFrames)
{
    struct Case
    {
        juce::String name;
        juce::Image image;
        int width, height;
    };
    std::vector<Case> cases{{"background", background(), 1300, 896},
                            {"knob strip", knobStrip(), knobWidth, knobHeight * knobFrames},
                            {"about logo", aboutLogo(), 165, 32}};
    for (const auto& s : switches)
        for (bool on : {false, true})
            cases.push_back(
                {juce::String("switch ") + s.name + (on ? " on" : " off"), switchImage(s.art, on), 142, 228});
    for (const auto& p : plates)
        cases.push_back({juce::String("plate ") + p.name, plate(p.plate), p.width, 37});

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name.toStdString());
        ASSERT_TRUE(c.image.isValid());
        EXPECT_EQ(c.image.getWidth(), c.width);
        EXPECT_EQ(c.image.getHeight(), c.height);
    }
    // One shared copy: every knob that asks gets the same pixels.
    EXPECT_EQ(knobStrip().getPixelData(), knobStrip().getPixelData());
}

TEST(Artwork, KnobArcGrowsWithEveryFrameAndTheKnobStaysCentred)
{
    const auto strip = knobStrip();
    std::vector<int> lit;
    for (int frame = 0; frame < knobFrames; ++frame)
        lit.push_back(countPixels(strip, frameArea(frame), isLitAccent));

    EXPECT_LT(lit.front(), 10) << "the minimum shows no value arc";
    EXPECT_GT(lit.back(), 1200) << "the maximum lights the whole arc";
    for (int frame = 1; frame < knobFrames; ++frame)
        EXPECT_GE(lit[size_t(frame)], lit[size_t(frame - 1)]) << "frame " << frame;
    for (int frame = 8; frame < knobFrames; ++frame)
        EXPECT_GT(lit[size_t(frame)], lit[size_t(frame - 8)]) << "frame " << frame;

    // The solid body neither wobbles nor drifts while it turns, and sits in the middle of its frame.
    const auto first = solidBounds(strip, 0);
    EXPECT_NEAR(first.getX(), knobWidth - first.getRight(), 1);
    for (int frame : {1, 31, 63, 64, 95, 126, 127})
    {
        const auto bounds = solidBounds(strip, frame);
        EXPECT_NEAR(bounds.getX(), first.getX(), 1) << "frame " << frame;
        EXPECT_NEAR(bounds.getRight(), first.getRight(), 1) << "frame " << frame;
        EXPECT_NEAR(bounds.getY(), first.getY(), 1) << "frame " << frame;
        EXPECT_NEAR(bounds.getBottom(), first.getBottom(), 1) << "frame " << frame;
    }

    // The pointer turns: the cream pointer is on the left at the minimum and on the right at the maximum.
    auto creamCentroidX = [&](int frame)
    {
        double sum = 0, n = 0;
        const auto area = frameArea(frame);
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = 0; x < knobWidth; ++x)
                if (const auto p = pixelAt(strip, x, y);
                    p.a > 0.9f && p.luminance() > 0.75f && p.r - p.b < 0.2f)
                    sum += x, n += 1;
        return n > 0 ? sum / n : -1.0;
    };
    EXPECT_LT(creamCentroidX(0), knobWidth * 0.5 - 8);
    EXPECT_NEAR(creamCentroidX(63), knobWidth * 0.5, 4);
    EXPECT_GT(creamCentroidX(127), knobWidth * 0.5 + 8);
}

TEST(Artwork, SwitchesAreLitWhenOnAndChangeShapeNotOnlyColour)
{
    const auto panel = background();
    for (const auto& s : switches)
    {
        SCOPED_TRACE(s.name);
        const auto off = switchImage(s.art, false);
        const auto on = switchImage(s.art, true);
        const auto whole = off.getBounds();

        // A lamp glows when on and is dark when off.
        EXPECT_GT(countPixels(on, whole, isLitAccent), 400);
        EXPECT_LT(countPixels(off, whole, isLitAccent), 20);

        // In grey alone (as a colour-blind user or a glance at a third of the size sees it) a good part of
        // the switch changes.
        int changed = 0;
        for (int y = 0; y < whole.getHeight(); ++y)
            for (int x = 0; x < whole.getWidth(); ++x)
                changed += std::abs(pixelAt(on, x, y).luminance() - pixelAt(off, x, y).luminance()) > 0.1f;
        EXPECT_GT(changed, whole.getWidth() * whole.getHeight() / 10);

        // Both join the panel without a seam: their outer rows and columns are the panel's own pixels.
        for (const auto& image : {off, on})
            for (int i = 0; i < whole.getHeight(); i += 3)
                for (int x : {0, whole.getWidth() - 1})
                {
                    const auto a = pixelAt(image, x, i), b = pixelAt(panel, s.x + x, switchY + i);
                    ASSERT_NEAR(a.luminance(), b.luminance(), 0.02f) << "x " << x << " y " << i;
                }
    }
}

TEST(Artwork, PlateCaptionsAreCentredAndInsideThePlate)
{
    std::vector<juce::Image> seen;
    for (const auto& p : plates)
    {
        SCOPED_TRACE(p.name);
        const auto image = plate(p.plate);
        // The caption's ink: bright cream pixels.
        int left = image.getWidth(), right = 0, top = image.getHeight(), bottom = 0, ink = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto px = pixelAt(image, x, y); px.a > 0.9f && px.luminance() > 0.6f)
                {
                    left = std::min(left, x), right = std::max(right, x + 1);
                    top = std::min(top, y), bottom = std::max(bottom, y + 1);
                    ++ink;
                }
        ASSERT_GT(ink, 80);
        EXPECT_GE(left, 5);
        EXPECT_LE(right, image.getWidth() - 5);
        EXPECT_NEAR(left, image.getWidth() - right, 2);
        EXPECT_NEAR(top, image.getHeight() - bottom, 2);
        // Tall enough to read at a third of the size: at least 12 units of capital height.
        EXPECT_GE(bottom - top, 12);

        for (const auto& other : seen)
            EXPECT_FALSE(juce::Image(image).getPixelData() == other.getPixelData());
        seen.push_back(image);
    }
}

TEST(Artwork, LogoIsOneBlackShapeThatTheWindowCanRecolour)
{
    auto mark = logo();
    ASSERT_NE(mark, nullptr);
    const auto area = mark->getDrawableBounds();
    EXPECT_NEAR(area.getWidth() / area.getHeight(), 722.30582 / 134.12806, 0.8);

    juce::Image image(juce::Image::ARGB, 722, 134, true);
    {
        juce::Graphics g(image);
        mark->drawWithin(g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    }
    const int covered = countPixels(image, image.getBounds(), [](Pixel p) { return p.a > 0.5f; });
    const int black =
        countPixels(image, image.getBounds(), [](Pixel p) { return p.a > 0.5f && p.luminance() < 0.02f; });
    EXPECT_GT(covered, 722 * 134 / 8);
    EXPECT_EQ(black, covered);
    EXPECT_TRUE(mark->replaceColour(juce::Colours::black, juce::Colour(0xff313030)));
}

bool hasGlyph(juce::Typeface& face, juce::juce_wchar c)
{
    // A character the font lacks would still come out as its "missing" box, so a glyph counts only when
    // it differs from that box.
    auto outline = [&](juce::juce_wchar ch)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        face.getGlyphPositions(juce::String::charToString(ch), glyphs, offsets);
        juce::Path path;
        if (glyphs.size() == 1)
            face.getOutlineForGlyph(glyphs[0], path);
        return std::pair(path.getBounds(), offsets.size() > 1 ? offsets[1] : 0.0f);
    };
    const auto missing = outline(0x10fffd);
    const auto glyph = outline(c);
    if (c == ' ')
        return glyph.second > 0.0f;
    return !glyph.first.isEmpty() && glyph != missing;
}

TEST(Typefaces, EachFaceLoadsWithTheGlyphsTheEditorDraws)
{
    const juce::String text = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 :.,-+*%()/";
    struct Case
    {
        const char* name;
        juce::Typeface::Ptr face;
        const char* family;
        juce::String glyphs;
    };
    const juce::String icons = juce::String::charToString(0xf0d9) + juce::String::charToString(0xf0da) +
                               juce::String::charToString(0xf0c7) + juce::String::charToString(0xf00d) +
                               juce::String::charToString(0xf074) + juce::String::charToString(0xf01e) +
                               juce::String::charToString(0xf0f3);
    const std::array<Case, 4> cases{{
        {"regular", regularTypeface(), "Inter", text},
        {"bold", boldTypeface(), "Inter", text},
        // The readout: upper and lower case names, values with their units and signs.
        {"display", displayTypeface(), "DSEG14 Classic",
         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 :.-+%"},
        {"icon", iconTypeface(), "FontAwesome", icons},
    }};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.face, nullptr);
        EXPECT_EQ(c.face->getName(), c.family);
        for (auto ch : c.glyphs)
            EXPECT_TRUE(hasGlyph(*c.face, ch)) << "U+" << juce::String::toHexString((int)ch).toStdString();
    }
    EXPECT_NE(boldTypeface()->getStyle(), regularTypeface()->getStyle());
    // Created once: a second call hands out the same face.
    EXPECT_EQ(regularTypeface().get(), regularTypeface().get());
    EXPECT_EQ(iconTypeface().get(), iconTypeface().get());
}

//==============================================================================
// For looking at: the set on its own and composited as the window places it.

juce::File screenshotFolder()
{
    auto dir = juce::File(KELVANE_SCREENSHOT_DIR).getChildFile("artwork");
    dir.createDirectory();
    return dir;
}

void save(const juce::Image& image, const juce::String& name)
{
    const auto file = screenshotFolder().getChildFile(name + ".png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
}

struct Scene
{
    const char* name;
    int knobFrame;
    std::array<bool, 3> switchesOn;
    Plate plate1, plate2;
};

/** The window's artwork at base size: background, eight knobs, three switches, two plates and the logo. */
juce::Image composite(const Scene& scene)
{
    constexpr std::array<juce::Point<int>, 8> knobs{
        {{600, 226}, {788, 226}, {978, 226}, {1166, 226}, {600, 448}, {788, 448}, {978, 448}, {1166, 448}}};
    juce::Image image(juce::Image::RGB, 1300, 896, true);
    juce::Graphics g(image);
    g.drawImageAt(background(), 0, 0);
    const auto strip = knobStrip();
    for (auto knob : knobs)
        g.drawImage(strip, knob.x, knob.y, knobWidth, knobHeight, 0, scene.knobFrame * knobHeight, knobWidth,
                    knobHeight);
    for (size_t i = 0; i < switches.size(); ++i)
        g.drawImageAt(switchImage(switches[i].art, scene.switchesOn[i]), switches[i].x, switchY);
    g.drawImageAt(plate(scene.plate1), 782, 556);
    g.drawImageAt(plate(scene.plate2), 972, 556);
    auto mark = logo();
    mark->replaceColour(juce::Colours::black, juce::Colour(0xff313030));
    mark->drawWithin(g, {24.0f, 24.0f, mark->getWidth() * 0.24f, mark->getHeight() * 0.24f},
                     juce::RectanglePlacement::centred, 1.0f);
    return image;
}

/** Scaled as the editor's transform scales the window. */
juce::Image scaledTo(const juce::Image& full, int width)
{
    const float scale = static_cast<float>(width) / static_cast<float>(full.getWidth());
    juce::Image image(juce::Image::RGB, width, juce::roundToInt(full.getHeight() * scale), true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    g.drawImageAt(full, 0, 0);
    return image;
}

TEST(Artwork, WritesTheSetAndTheWindowCompositesForReview)
{
    save(background(), "background");
    for (const auto& s : switches)
    {
        save(switchImage(s.art, false), juce::String("switch_") + s.name + "_off");
        save(switchImage(s.art, true), juce::String("switch_") + s.name + "_on");
    }
    for (const auto& p : plates)
        save(plate(p.plate), juce::String("plate_") + p.name);
    save(aboutLogo(), "about_logo");

    // Every 16th knob frame and the last, side by side.
    const auto strip = knobStrip();
    juce::Image frames(juce::Image::ARGB, knobWidth * 9, knobHeight, true);
    {
        juce::Graphics g(frames);
        g.fillAll(juce::Colour(0xff2b302c));
        int column = 0;
        for (int frame : {0, 16, 32, 48, 63, 80, 96, 112, 127})
            g.drawImage(strip, knobWidth * column++, 0, knobWidth, knobHeight, 0, frame * knobHeight,
                        knobWidth, knobHeight);
    }
    save(frames, "knob_frames");

    const std::array<Scene, 3> scenes{{
        {"minimum", 0, {false, false, false}, Plate::size, Plate::lfCut},
        {"middle", 63, {true, false, true}, Plate::midGain, Plate::bandMix},
        {"maximum", 127, {true, true, true}, Plate::formant, Plate::peak},
    }};
    for (const auto& scene : scenes)
    {
        const auto full = composite(scene);
        save(full, juce::String("window_") + scene.name + "_1300");
        for (int width : {433, 650, 975})
        {
            const auto scaled = scaledTo(full, width);
            EXPECT_EQ(scaled.getWidth(), width);
            save(scaled, juce::String("window_") + scene.name + "_" + juce::String(width));
        }
    }
}

} // namespace
