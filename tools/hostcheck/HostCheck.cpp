// Loads an installed Kelvane VST3 or LV2 bundle the way a DAW does and prints what the host sees, then
// runs a built-in test signal through it.
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <optional>

namespace
{
void print(const juce::String& line)
{
    std::cout << line << std::endl;
}

juce::String layoutText(const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    return in.getDescription() + " -> " + out.getDescription();
}

/** Where JUCE's LV2 host looks for bundles, in its order; a host loads the first copy of a plug-in URI
    it finds there and ignores the others. */
juce::StringArray lv2SearchPath()
{
    return {"~/.lv2", "/usr/lib/lv2", "/usr/local/lib/lv2"};
}

/** The plug-in URI a bundle's manifest declares (the subject of "a lv2:Plugin"); empty when none. */
juce::String lv2PluginUri(const juce::File& bundle)
{
    const auto manifest = bundle.getChildFile("manifest.ttl").loadFileAsString();
    const int plugin = manifest.indexOf("lv2:Plugin");
    const int open = plugin < 0 ? -1 : manifest.substring(0, plugin).lastIndexOfChar('<');
    const int close = open < 0 ? -1 : manifest.indexOfChar(open, '>');
    return close > open ? manifest.substring(open + 1, close) : juce::String();
}

/** Other bundles on the LV2 search path that declare the same URI. */
juce::Array<juce::File> otherLv2Copies(const juce::File& bundle, const juce::String& uri)
{
    juce::Array<juce::File> copies;
    for (const auto& folder : lv2SearchPath())
    {
        const juce::File dir(folder); // "~" stands for HOME, as for the host
        for (const auto& candidate : dir.findChildFiles(juce::File::findDirectories, false, "*.lv2"))
            if (candidate.getLinkedTarget() != bundle.getLinkedTarget() && lv2PluginUri(candidate) == uri)
                copies.add(candidate);
    }
    return copies;
}

/** A host finds an LV2 plug-in by its URI along the search path, so a copy of the same plug-in in ~/.lv2
    or /usr/lib/lv2 would be loaded instead of the bundle asked for. For the time JUCE's host reads the
    path, HOME points at a scratch folder whose ~/.lv2 holds only a link to that bundle: it comes first.
    The plug-in itself runs with the real HOME, and the scratch folder goes with this object. */
class Lv2BundleFirst
{
public:
    explicit Lv2BundleFirst(const juce::File& bundle)
    {
        scratch.createDirectory();
        const auto lv2 = scratch.getChildFile(".lv2");
        lv2.createDirectory();
        bundle.createSymbolicLink(lv2.getChildFile(bundle.getFileName()), true);
        if (const char* home = std::getenv("HOME"))
            previousHome = home;
        setenv("HOME", scratch.getFullPathName().toRawUTF8(), 1);
        format = std::make_unique<juce::LV2PluginFormat>();
        if (previousHome)
            setenv("HOME", previousHome->c_str(), 1);
        else
            unsetenv("HOME");
    }
    ~Lv2BundleFirst()
    {
        format.reset();
        scratch.deleteRecursively();
    }
    juce::AudioPluginFormat& get() { return *format; }

private:
    juce::File scratch = juce::File::getSpecialLocation(juce::File::tempDirectory)
                             .getNonexistentChildFile("kelvane-hostcheck-", "", false);
    std::optional<std::string> previousHome;
    std::unique_ptr<juce::LV2PluginFormat> format;
};

int check(juce::AudioPluginFormat& format, const juce::String& identifier, const juce::File& bundle);
} // namespace

int main(int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    const auto defaultBundle =
        juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".vst3/Kelvane.vst3");
    const juce::File bundle =
        argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]) : defaultBundle;
    if (argc > 1 && (juce::String(argv[1]) == "--help" || juce::String(argv[1]) == "-h"))
    {
        // Written with "~", not this user's home: the manual page is made from this text.
        print("usage: kelvane-hostcheck [path/to/Kelvane.vst3 | path/to/Kelvane.lv2]   (default: "
              "~/.vst3/Kelvane.vst3)");
        print("");
        print("Loads a Kelvane VST3 or LV2 bundle the way a DAW does, prints its name, vendor, version,");
        print("category, channel layouts, tail, latency and parameters, then runs a built-in test signal");
        print("through it and prints the output level. An LV2 bundle is loaded from the path given even");
        print("when another copy of the plug-in sits in ~/.lv2 or /usr/lib/lv2 (such copies are listed).");
        print("Exit status: 0 the plug-in loaded and its output was finite, 1 otherwise.");
        return 0;
    }
    if (!bundle.exists())
    {
        std::cerr << "kelvane-hostcheck: no plug-in bundle at " << bundle.getFullPathName() << std::endl;
        return 1;
    }

    if (bundle.hasFileExtension(".lv2"))
    {
        const auto uri = lv2PluginUri(bundle);
        if (uri.isEmpty())
        {
            std::cerr << "kelvane-hostcheck: " << bundle.getFullPathName()
                      << " has no manifest.ttl declaring an LV2 plug-in" << std::endl;
            return 1;
        }
        Lv2BundleFirst lv2(bundle);
        const int status = check(lv2.get(), uri, bundle);
        for (const auto& copy : otherLv2Copies(bundle, uri))
            print("Note:       another copy of " + uri + " is at " + copy.getFullPathName() +
                  "; a host loads only the first it finds");
        return status;
    }

    juce::VST3PluginFormat format;
    return check(format, bundle.getFullPathName(), bundle);
}

namespace
{
int check(juce::AudioPluginFormat& format, const juce::String& identifier, const juce::File& bundle)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, identifier);
    if (found.isEmpty())
    {
        std::cerr << "kelvane-hostcheck: " << bundle.getFullPathName() << " holds no loadable "
                  << format.getName() << " plug-in" << std::endl;
        return 1;
    }

    const auto& desc = *found[0];
    print("Bundle:     " + bundle.getFullPathName() + " (" + format.getName() + ")");
    // An LV2 manifest carries no version.
    print("Plug-in:    " + desc.name + " by " + desc.manufacturerName +
          (desc.version.isNotEmpty() ? ", version " + desc.version : juce::String()));
    print("Category:   " + desc.category + (desc.isInstrument ? " (instrument)" : " (effect)"));
    print("Channels:   " + juce::String(desc.numInputChannels) + " in, " +
          juce::String(desc.numOutputChannels) + " out");

    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    juce::String error;
    auto instance = format.createInstanceFromDescription(desc, rate, blockSize, error);
    if (instance == nullptr)
    {
        std::cerr << "kelvane-hostcheck: could not instantiate: " << error << std::endl;
        return 1;
    }

    using Set = juce::AudioChannelSet;
    juce::StringArray accepted, refused;
    for (const auto& [in, out] :
         {std::pair{Set::stereo(), Set::stereo()}, std::pair{Set::mono(), Set::stereo()},
          std::pair{Set::mono(), Set::mono()}, std::pair{Set::stereo(), Set::mono()}})
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(in);
        layout.outputBuses.add(out);
        (instance->checkBusesLayoutSupported(layout) ? accepted : refused).add(layoutText(in, out));
    }
    print("Layouts:    accepted " + accepted.joinIntoString(", ") + "; refused " +
          refused.joinIntoString(", "));
    const double tail = instance->getTailLengthSeconds();
    print("Tail:       " + (std::isinf(tail) ? juce::String("infinite") : juce::String(tail) + " s"));

    print("Parameters: " + juce::String(instance->getParameters().size()));
    for (auto* p : instance->getParameters())
    {
        const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(p);
        print(juce::String("  ") +
              (hosted != nullptr ? hosted->getParameterID() : juce::String()).paddedRight(' ', 11) + " " +
              p->getName(64).paddedRight(' ', 10) + " default " + juce::String(p->getDefaultValue(), 3) +
              "  \"" + p->getText(p->getDefaultValue(), 64) + "\"");
    }

    // Built-in test signal: an impulse, then a 440 Hz burst, then silence to hear the tail out.
    instance->setBusesLayout(
        []
        {
            juce::AudioProcessor::BusesLayout l;
            l.inputBuses.add(Set::stereo());
            l.outputBuses.add(Set::stereo());
            return l;
        }());
    instance->prepareToPlay(rate, blockSize);
    print("Latency:    " + juce::String(instance->getLatencySamples()) + " samples");

    const int total = static_cast<int>(rate * 3.0);
    juce::AudioBuffer<float> block(2, blockSize);
    juce::MidiBuffer midi;
    double inEnergy = 0.0, outEnergy = 0.0, windowEnergy = 0.0;
    float peak = 0.0f;
    bool finite = true;
    juce::StringArray windows;
    for (int start = 0; start < total; start += blockSize)
    {
        for (int n = 0; n < blockSize; ++n)
        {
            const int t = start + n;
            float x = t == 0 ? 1.0f : 0.0f;
            if (t >= 4800 && t < 28800)
                x = 0.25f * std::sin(2.0f * juce::MathConstants<float>::pi * 440.0f * static_cast<float>(t) /
                                     48000.0f);
            block.setSample(0, n, x);
            block.setSample(1, n, x);
            inEnergy += 2.0 * static_cast<double>(x) * static_cast<double>(x);
        }
        instance->processBlock(block, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < blockSize; ++n)
            {
                const float y = block.getSample(ch, n);
                finite = finite && std::isfinite(y);
                peak = std::max(peak, std::abs(y));
                outEnergy += static_cast<double>(y) * static_cast<double>(y);
                windowEnergy += static_cast<double>(y) * static_cast<double>(y);
            }
        if ((start / blockSize + 1) % 24 == 0) // every 256 ms
        {
            windows.add(juce::String(10.0 * std::log10(windowEnergy / (2.0 * 24 * blockSize) + 1e-30), 1));
            windowEnergy = 0.0;
        }
    }
    instance->releaseResources();

    print(
        "Signal:     impulse + 0.5 s of 440 Hz at -12 dBFS, 3 s at 48 kHz, blocks of 512, default settings");
    print("Output:     peak " + juce::String(juce::Decibels::gainToDecibels(peak), 1) + " dBFS, energy " +
          juce::String(10.0 * std::log10(outEnergy / std::max(inEnergy, 1e-30)), 1) +
          " dB relative to input, " + (finite ? "all samples finite" : "NON-FINITE SAMPLES"));
    print("Level:      mean power per 256 ms window (dBFS): " + windows.joinIntoString(" "));
    return finite ? 0 : 1;
}
} // namespace
