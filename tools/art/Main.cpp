// kelvane-art: draws the editor's artwork and writes it as PNG and SVG files.
//
//     kelvane-art --out DIR
//
// The build runs it and embeds the files; run it by hand to look at them.

#include "Background.h"
#include "HqSwitch.h"
#include "Icon.h"
#include "KnobStrip.h"
#include "Logo.h"
#include "PanelLayout.h"
#include "Plates.h"
#include "Switches.h"

#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
using namespace tessmark::art;

bool writePng(const juce::File& file, const juce::Image& image)
{
    file.deleteFile();
    juce::FileOutputStream out(file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out);
}

bool writeText(const juce::File& file, const juce::String& text)
{
    return file.replaceWithText(text, false, false, "\n");
}

struct PlateArt
{
    const char* file;
    const char* caption;
    bool param1; // under the Param 1 knob, else Param 2
};

// The eleven plates under the Param 1 and Param 2 knobs, named as the algorithms name those parameters.
constexpr PlateArt plates[] = {
    {"plate_size.png", "SIZE", true},        {"plate_mid_gain.png", "MID GAIN", true},
    {"plate_chirp.png", "CHIRP", true},      {"plate_bloom.png", "BLOOM", true},
    {"plate_pitch_a.png", "PITCH A", true},  {"plate_freq.png", "FREQ", true},
    {"plate_formant.png", "FORMANT", true},  {"plate_lf_cut.png", "LF CUT", false},
    {"plate_pitch_b.png", "PITCH B", false}, {"plate_band_mix.png", "BAND MIX", false},
    {"plate_peak.png", "PEAK", false},
};

struct SwitchArt
{
    const char* name;
    const char* caption;
};

constexpr SwitchArt switches[] = {{"active", "ACTIVE"}, {"freeze", "FREEZE"}, {"limiter", "LIMIT"}};

bool writeArtSet(const juce::File& dir)
{
    bool ok = true;
    const auto background = drawBackground();
    ok &= writePng(dir.getChildFile("background.png"), background);
    ok &= writePng(dir.getChildFile("knob_strip.png"), drawKnobStrip());
    for (int i = 0; i < 3; ++i)
        for (bool on : {false, true})
        {
            const auto name = juce::String("switch_") + switches[i].name + (on ? "_on.png" : "_off.png");
            ok &= writePng(dir.getChildFile(name), drawSwitch(background, i, switches[i].caption, on));
        }
    for (bool on : {false, true})
        ok &= writePng(dir.getChildFile(on ? "switch_hq_on.png" : "switch_hq_off.png"),
                       drawHqSwitch(background, on));
    for (const auto& plate : plates)
        ok &= writePng(
            dir.getChildFile(plate.file),
            drawPlate(plate.caption, (plate.param1 ? layout::param1Plate : layout::param2Plate).getWidth()));
    ok &= writeText(dir.getChildFile("logo.svg"), drawLogoSvg());
    ok &= writePng(dir.getChildFile("about_logo.png"), drawAboutLogo());
    // The desktop icon is installed, not embedded.
    ok &= writeText(dir.getChildFile("kelvane.svg"), drawIconSvg());
    ok &= writePng(dir.getChildFile("kelvane.png"), drawIcon(256));
    return ok;
}

int usage()
{
    std::cerr << "usage: kelvane-art --out DIR\n"
                 "Draws the editor's artwork (PNG and SVG) into DIR, creating it if needed.\n";
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || juce::String(argv[1]) != "--out")
        return usage();

    // Only images are drawn; no window is opened, so no display is needed.
    juce::ScopedJuceInitialiser_GUI juce;
    const auto dir = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[2]));
    if (!dir.createDirectory())
    {
        std::cerr << "kelvane-art: cannot create " << dir.getFullPathName() << "\n";
        return 1;
    }
    if (!writeArtSet(dir))
    {
        std::cerr << "kelvane-art: could not write every file into " << dir.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
