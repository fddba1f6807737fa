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
    const char* caption;
};

constexpr std::array<PlateCase, 11> plates{{
    {Plate::size, 121, "SIZE"},
    {Plate::midGain, 121, "MID GAIN"},
    {Plate::chirp, 121, "CHIRP"},
    {Plate::bloom, 121, "BLOOM"},
    {Plate::pitchA, 121, "PITCH A"},
    {Plate::freq, 121, "FREQ"},
    {Plate::formant, 121, "FORMANT"},
    {Plate::lfCut, 120, "LF CUT"},
    {Plate::pitchB, 120, "PITCH B"},
    {Plate::bandMix, 120, "BAND MIX"},
    {Plate::peak, 120, "PEAK"},
}};

struct SwitchCase
{
    SwitchArt art;
    int x, y; // where the window places it
    const char* name;
    int width = 142, height = 228;
};

constexpr std::array<SwitchCase, 4> switches{{
    {SwitchArt::active, 118, 648, "active"},
    {SwitchArt::freeze, 582, 648, "freeze"},
    {SwitchArt::limiter, 1046, 648, "limiter"},
    {SwitchArt::hq, 276, 156, "hq", 200, 70},
}};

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
            cases.push_back({juce::String("switch ") + s.name + (on ? " on" : " off"), switchImage(s.art, on),
                             s.width, s.height});
    for (const auto& p : plates)
        cases.push_back({juce::String("plate ") + p.caption, plate(p.plate), p.width, 37});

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

        // Both join the panel without a seam: their outermost pixels all round are the panel's own.
        for (const auto& image : {off, on})
            for (int y = 0; y < whole.getHeight(); ++y)
                for (int x = 0; x < whole.getWidth(); ++x)
                    if (x == 0 || y == 0 || x == whole.getWidth() - 1 || y == whole.getHeight() - 1)
                    {
                        const auto a = pixelAt(image, x, y), b = pixelAt(panel, s.x + x, s.y + y);
                        ASSERT_NEAR(a.luminance(), b.luminance(), 0.02f) << "x " << x << " y " << y;
                    }
    }
}

/** WCAG relative luminance of a colour's RGB. */
double relativeLuminance(double r, double g, double b)
{
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

TEST(Artwork, TheWindowsTextsStandOutFromThePanelBehindThem)
{
    // Where the window writes over the background, in which ink (its dark and light colours); the
    // contrast is that of the ink against the panel's mean luminance there.
    struct Case
    {
        const char* name;
        juce::Rectangle<int> area;
        juce::Colour ink;
    };
    const std::array<Case, 7> cases{{
        {"logo", {24, 24, 185, 34}, juce::Colour(0xff313030)},
        {"preset name", {445, 24, 410, 34}, juce::Colour(0xff1b1b1b)},
        {"preset-bar glyph", {275, 26, 30, 30}, juce::Colour(0xff1b1b1b)},
        {"news bell", {1045, 28, 24, 24}, juce::Colour(0xff1b1b1b)},
        {"version", {60, 348, 396, 20}, juce::Colour(0xff1b1b1b)},
        {"algorithm label and menu", {58, 248, 400, 34}, juce::Colour(0xffe1e1e3)},
        {"value readout", {58, 286, 400, 34}, juce::Colour(0xffe1e1e3)},
    }};
    const auto panel = background();
    for (const auto& c : cases)
    {
        double sum = 0.0;
        for (int y = c.area.getY(); y < c.area.getBottom(); ++y)
            for (int x = c.area.getX(); x < c.area.getRight(); ++x)
            {
                const auto p = pixelAt(panel, x, y);
                sum += relativeLuminance(p.r, p.g, p.b);
            }
        const double behind = sum / (c.area.getWidth() * c.area.getHeight());
        const double ink =
            relativeLuminance(c.ink.getFloatRed(), c.ink.getFloatGreen(), c.ink.getFloatBlue());
        const double contrast = (std::max(behind, ink) + 0.05) / (std::min(behind, ink) + 0.05);
        EXPECT_GE(contrast, 7.0) << c.name;
    }
}

TEST(Artwork, PlateCaptionsAreCentredAndInsideThePlate)
{
    std::vector<juce::Image> seen;
    for (const auto& p : plates)
    {
        SCOPED_TRACE(p.caption);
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
        // The plate carries its own name: the ink is as wide as that name set in the bold face, as far as
        // the plate has room for it.
        juce::Font font(boldTypeface());
        font.setHeight(24.0f);
        font.setExtraKerningFactor(0.06f);
        const float nameWidth = std::min(font.getStringWidthFloat(p.caption) - 0.06f * 24.0f, 108.0f);
        EXPECT_NEAR(right - left, nameWidth, 5.0f);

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
    // The check itself can fail: the display face has no '#'.
    EXPECT_FALSE(hasGlyph(*displayTypeface(), '#'));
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

/** What the window writes over the art, in its fonts, colours and places, so that the review pictures
    show whether the art leaves room and contrast for it. */
void drawTextsAsTheWindowDoes(juce::Graphics& g)
{
    const juce::Colour dark(0xff1b1b1b), light(0xffe1e1e3);
    auto font = [](juce::Typeface::Ptr face, float height, float kerning = 0.0f)
    {
        juce::Font f(face);
        f.setHeight(height);
        f.setExtraKerningFactor(kerning);
        return f;
    };
    g.setColour(dark);
    g.setFont(font(regularTypeface(), 24.0f));
    g.drawText("00 - INIT", juce::Rectangle<int>(425, 14, 450, 54), juce::Justification::centred);
    const std::array<std::pair<int, juce::juce_wchar>, 6> buttons{
        {{263, 0xf074}, {317, 0xf01e}, {371, 0xf0d9}, {875, 0xf0da}, {929, 0xf0c7}, {983, 0xf00d}}};
    const std::array<float, 6> heights{24.0f, 24.0f, 36.0f, 36.0f, 28.0f, 28.0f};
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        g.setFont(font(iconTypeface(), heights[i]));
        g.drawText(juce::String::charToString(buttons[i].second),
                   juce::Rectangle<int>(buttons[i].first, 14, 54, 54), juce::Justification::centred);
    }
    g.setFont(font(iconTypeface(), 24.0f));
    g.drawText(juce::String::charToString(0xf0f3), juce::Rectangle<int>(1017, 0, 80, 80),
               juce::Justification::centred);
    g.setFont(font(regularTypeface(), 18.0f));
    g.drawText("Tessmark Kelvane - v1.5.1", juce::Rectangle<int>(32, 342, 452, 32),
               juce::Justification::centred);

    g.setColour(light);
    g.setFont(font(displayTypeface(), 26.0f, 0.1f));
    // As a juce::Label draws: squeezed to fit its width rather than cut.
    auto label = [&](const char* text, juce::Rectangle<int> area)
    { g.drawFittedText(text, area.reduced(5, 1), juce::Justification::left, 1, 0.7f); };
    label("ALGORITHM: ", {58, 248, 200, 34});
    label("Plate 1", {258, 248, 200, 34});
    label("TIME: 2.40 s", {58, 286, 400, 34});
}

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
        g.drawImageAt(switchImage(switches[i].art,
                                  i < scene.switchesOn.size() ? scene.switchesOn[i] : scene.switchesOn[0]),
                      switches[i].x, switches[i].y);
    g.drawImageAt(plate(scene.plate1), 782, 556);
    g.drawImageAt(plate(scene.plate2), 972, 556);
    auto mark = logo();
    mark->replaceColour(juce::Colours::black, juce::Colour(0xff313030));
    mark->drawWithin(g, {24.0f, 24.0f, mark->getWidth() * 0.24f, mark->getHeight() * 0.24f},
                     juce::RectanglePlacement::centred, 1.0f);
    drawTextsAsTheWindowDoes(g);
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
        save(plate(p.plate), "plate_" + juce::String(p.caption).toLowerCase().replace(" ", "_"));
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
