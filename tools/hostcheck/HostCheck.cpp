// Loads an installed Kelvane VST3 the way a DAW does and prints what the host sees, then runs a
// built-in test signal through it.
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <iostream>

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
        print("usage: kelvane-hostcheck [path/to/Kelvane.vst3]   (default: " +
              defaultBundle.getFullPathName() + ")");
        return 0;
    }
    if (!bundle.exists())
    {
        std::cerr << "kelvane-hostcheck: no VST3 bundle at " << bundle.getFullPathName() << std::endl;
        return 1;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, bundle.getFullPathName());
    if (found.isEmpty())
    {
        std::cerr << "kelvane-hostcheck: " << bundle.getFullPathName() << " holds no loadable VST3 plug-in"
                  << std::endl;
        return 1;
    }

    const auto& desc = *found[0];
    print("Bundle:     " + bundle.getFullPathName());
    print("Plug-in:    " + desc.name + " by " + desc.manufacturerName + ", version " + desc.version);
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
