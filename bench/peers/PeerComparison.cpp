// Kelvane against the Dragonfly Reverb LV2 plug-ins, every one loaded through JUCE's own plug-in hosting
// and timed in one process: the same noise, 48 kHz, blocks of 256, in interleaved rounds so that machine
// drift (other jobs, clock changes) hits every plug-in alike. Prints the median CPU ns per stereo frame
// of each plug-in and its ratio to Dragonfly Hall.
//
// Kelvane runs each algorithm at the Mod settings asked for (--mod 0,50,100), or each preset of a bank
// (--presets DIR), through LV2, VST3 or both; --baseline adds a second copy of the VST3 bundle loaded with
// KELVANE_NO_AVX512=1, so that the path of processors without AVX-512 is timed in the same run. --frozen
// adds a held twin of every Kelvane row (Freeze switched on after the algorithm was chosen and the tail
// had built up), timed in the same rounds, and judges it against its running twin.
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <time.h>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

const char* const kAlgorithms[] = {"Room", "Hall",    "Plate 1", "Plate 2", "Springy", "Glass",
                                   "Flow", "Shimmer", "Bode",    "Formant", "Room B"};
constexpr int kNumAlgorithms = 11;

struct Peer
{
    const char* label;
    const char* uri;
};

// Dragonfly Hall's URI is its project page.
const Peer kDragonfly[] = {{"Dragonfly Hall", "https://github.com/michaelwillis/dragonfly-reverb"},
                           {"Dragonfly Room", "urn:dragonfly:room"},
                           {"Dragonfly Plate", "urn:dragonfly:plate"},
                           {"Dragonfly Early Reflections", "urn:dragonfly:early"}};

/** One Kelvane setting to time: an algorithm at a Mod value, or a preset's stored values. */
struct Setting
{
    juce::String label;
    int algorithm = 0;
    std::vector<std::pair<juce::String, float>> values; // hosted parameter name, normalised value
};

struct Contestant
{
    juce::String label;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    int algorithm = -1; // Kelvane's Type, -1 for a peer
    std::vector<double> nsPerFrame;
    double outputRms = 0.0;
    std::vector<std::pair<juce::String, float>> values;
    bool baseline = false; // the path without AVX-512, allowed 10 % more
    bool preset = false;   // a factory preset, judged on the presets' target alone
    int runningTwin = -1;  // held: the index of the same setting running
};

/** CPU time of this thread: other jobs on a shared machine delay the run but do not count here (every
    plug-in here computes on the calling thread). */
double threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const size_t mid = v.size() / 2;
    return v.size() % 2 == 1 ? v[mid] : 0.5 * (v[mid - 1] + v[mid]);
}

double quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

/** The plug-in's settings file and JUCE's ~/.lv2 scan both follow HOME: a scratch one keeps the user's
    folders out of it. */
class ScratchHome
{
public:
    ScratchHome()
    {
        folder.createDirectory();
        setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~ScratchHome() { folder.deleteRecursively(); }
    juce::File get() const { return folder; }

private:
    juce::File folder = juce::File::createTempFile("kelvane-peers");
};

bool prepareStereo(juce::AudioPluginInstance& instance)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::stereo());
    layout.outputBuses.add(juce::AudioChannelSet::stereo());
    if (!instance.setBusesLayout(layout))
        return false;
    instance.setRateAndBufferSizeDetails(kRate, kBlock);
    instance.prepareToPlay(kRate, kBlock);
    return true;
}

std::unique_ptr<juce::AudioPluginInstance> load(juce::AudioPluginFormat& format, const juce::String& where,
                                                juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, where);
    if (found.isEmpty())
    {
        error = "nothing found at " + where;
        return nullptr;
    }
    return format.createInstanceFromDescription(*found[0], kRate, kBlock, error);
}

juce::AudioProcessorParameter* typeParameter(juce::AudioPluginInstance& instance)
{
    for (auto* p : instance.getParameters())
        if (p->getName(100) == "Type")
            return p;
    return nullptr;
}

/** Kelvane's Type through the hosted parameter: registered 0..100 for hosts, one step per algorithm. */
bool selectAlgorithm(juce::AudioPluginInstance& instance, int algorithm)
{
    auto* type = typeParameter(instance);
    if (type == nullptr)
        return false;
    type->setValueNotifyingHost(static_cast<float>(algorithm) / 100.0f);
    return true;
}

juce::AudioProcessorParameter* parameterNamed(juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* p : instance.getParameters())
        if (p->getName(100).removeCharacters(" ") == name.removeCharacters(" "))
            return p;
    return nullptr;
}

/** A preset file's values as hosted parameters take them: attributes are the parameter names without
    blanks, normalised, but for Type, which holds the algorithm number. */
bool readPreset(const juce::File& file, Setting& setting)
{
    const auto xml = juce::parseXML(file);
    if (xml == nullptr || !xml->hasTagName("Kelvane_Preset"))
        return false;
    setting.label = xml->getStringAttribute("presetName", file.getFileNameWithoutExtension());
    setting.algorithm = juce::jlimit(0, kNumAlgorithms - 1, xml->getIntAttribute("Type"));
    for (int i = 0; i < xml->getNumAttributes(); ++i)
    {
        const auto name = xml->getAttributeName(i);
        if (name == "presetName" || name.endsWith("Version") || name == "Type")
            continue;
        setting.values.emplace_back(name, static_cast<float>(xml->getAttributeValue(i).getDoubleValue()));
    }
    return true;
}

/** After a processed block: the plug-in took the Type (VST3 shows its name, LV2 its value). */
bool algorithmTaken(juce::AudioPluginInstance& instance, int algorithm)
{
    auto* type = typeParameter(instance);
    const auto text = type->getCurrentValueAsText().trim();
    return text == kAlgorithms[algorithm] || text.getIntValue() == algorithm ||
           std::abs(type->getValue() * 100.0f - static_cast<float>(algorithm)) < 0.01f;
}

void usage()
{
    std::cout
        << "usage: kelvane_peer_bench [--rounds N] [--blocks-per-round N] [--lv2 path] [--with-vst3]\n"
           "                          [--vst3 path] [--no-lv2] [--mod LIST] [--presets DIR] [--baseline]\n"
           "Defaults: 60 rounds of 100 blocks (256 frames, 48 kHz); Kelvane through LV2 from the bundle\n"
           "of this build, each algorithm at Mod 0. --with-vst3 or --vst3 adds Kelvane through VST3 as "
           "well,\n"
           "--no-lv2 leaves the LV2 out. --mod 0,50,100 times each algorithm at each Mod value (percent).\n"
           "--presets DIR times each .aup preset below DIR instead of the algorithms. --baseline adds a "
           "copy\n"
           "of the VST3 bundle loaded with KELVANE_NO_AVX512=1 (the path without AVX-512).\n"
           "--frozen adds each Kelvane row once more held (Freeze on), judged against the running row.\n";
}
} // namespace

int main(int argc, char* argv[])
{
    int rounds = 60;
    int blocksPerRound = 100;
    juce::String vst3Bundle = KELVANE_VST3_BUNDLE;
    juce::String lv2Bundle = KELVANE_LV2_BUNDLE;
    bool useVst3 = false;
    bool useLv2 = true;
    bool baseline = false;
    bool frozen = false;
    std::vector<int> mods{0};
    juce::File presetFolder;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg(argv[i]);
        const bool hasValue = i + 1 < argc;
        if (arg == "--rounds" && hasValue)
            rounds = std::max(1, juce::String(argv[++i]).getIntValue());
        else if (arg == "--blocks-per-round" && hasValue)
            blocksPerRound = std::max(1, juce::String(argv[++i]).getIntValue());
        else if (arg == "--vst3" && hasValue)
        {
            vst3Bundle = juce::File::getCurrentWorkingDirectory().getChildFile(argv[++i]).getFullPathName();
            useVst3 = true;
        }
        else if (arg == "--with-vst3")
            useVst3 = true;
        else if (arg == "--no-lv2")
            useLv2 = false;
        else if (arg == "--baseline")
            baseline = true;
        else if (arg == "--frozen")
            frozen = true;
        else if (arg == "--mod" && hasValue)
        {
            mods.clear();
            for (const auto& m : juce::StringArray::fromTokens(argv[++i], ",", ""))
                mods.push_back(juce::jlimit(0, 100, m.getIntValue()));
        }
        else if (arg == "--presets" && hasValue)
            presetFolder = juce::File::getCurrentWorkingDirectory().getChildFile(argv[++i]);
        else if (arg == "--lv2" && hasValue)
            lv2Bundle = juce::File::getCurrentWorkingDirectory().getChildFile(argv[++i]).getFullPathName();
        else
        {
            usage();
            return arg == "--help" || arg == "-h" ? 0 : 2;
        }
    }

    ScratchHome home; // before JUCE starts: it reads HOME once
    juce::ScopedJuceInitialiser_GUI juceInit;

    std::vector<Contestant> contestants;
    juce::String error;

    // JUCE's LV2 host finds bundles in ~/.lv2 and /usr/lib/lv2 by URI; Kelvane's goes into the scratch home.
    if (!juce::File(lv2Bundle).copyDirectoryTo(home.get().getChildFile(".lv2").getChildFile("Kelvane.lv2")))
    {
        std::cerr << "cannot copy the LV2 bundle " << lv2Bundle << "\n";
        return 1;
    }
    juce::LV2PluginFormat lv2;
    juce::VST3PluginFormat vst3;

    for (const auto& peer : kDragonfly)
    {
        auto instance = load(lv2, peer.uri, error);
        if (instance == nullptr)
        {
            std::cerr << peer.label << " (" << peer.uri << "): " << error
                      << "\n(Debian: apt-get install dragonfly-reverb-lv2)\n";
            return 1;
        }
        contestants.push_back({peer.label, std::move(instance), -1, {}, 0.0, {}});
    }

    std::vector<Setting> settings;
    if (presetFolder != juce::File())
    {
        auto files = presetFolder.findChildFiles(juce::File::findFiles, true, "*.aup");
        files.sort();
        for (const auto& file : files)
        {
            Setting setting;
            if (readPreset(file, setting))
                settings.push_back(std::move(setting));
        }
        if (settings.empty())
        {
            std::cerr << "no presets below " << presetFolder.getFullPathName() << "\n";
            return 1;
        }
    }
    else
        for (const int mod : mods)
            for (int algorithm = 0; algorithm < kNumAlgorithms; ++algorithm)
                settings.push_back(
                    {juce::String(kAlgorithms[algorithm]) +
                         (mods.size() > 1 || mod != 0 ? ", Mod " + juce::String(mod) + " %" : ""),
                     algorithm,
                     {{"Mod", static_cast<float>(mod) / 100.0f}}});

    // The baseline copy is another file, so the loader maps it as a library of its own, whose statics
    // (the AVX-512 switch among them) read the environment at its own load.
    const auto baselineBundle = home.get().getChildFile("baseline").getChildFile("Kelvane.vst3");
    if (baseline && !juce::File(vst3Bundle).copyDirectoryTo(baselineBundle))
    {
        std::cerr << "cannot copy the VST3 bundle " << vst3Bundle << "\n";
        return 1;
    }
    enum class Route
    {
        viaLv2,
        viaVst3,
        viaVst3Baseline
    };
    std::vector<std::pair<Route, const char*>> routes;
    if (useLv2)
        routes.emplace_back(Route::viaLv2, " (LV2)");
    if (useVst3)
        routes.emplace_back(Route::viaVst3, " (VST3)");
    if (baseline)
        routes.emplace_back(Route::viaVst3Baseline, " (VST3, baseline)");

    for (const auto& setting : settings)
        for (const auto& [route, suffix] : routes)
            for (const bool held : {false, true})
            {
                if (held && !frozen)
                    continue;
                std::unique_ptr<juce::AudioPluginInstance> instance;
                if (route == Route::viaLv2)
                    instance = load(lv2, KELVANE_LV2_URI, error);
                else if (route == Route::viaVst3)
                    instance = load(vst3, vst3Bundle, error);
                else
                {
                    setenv("KELVANE_NO_AVX512", "1", 1);
                    instance = load(vst3, baselineBundle.getFullPathName(), error);
                    unsetenv("KELVANE_NO_AVX512");
                }
                if (instance == nullptr)
                {
                    std::cerr << "Kelvane" << suffix << ": " << error << "\n";
                    return 1;
                }
                contestants.push_back({"Kelvane " + setting.label + suffix + (held ? ", held" : ""),
                                       std::move(instance),
                                       setting.algorithm,
                                       {},
                                       0.0,
                                       setting.values,
                                       route == Route::viaVst3Baseline,
                                       presetFolder != juce::File(),
                                       held ? static_cast<int>(contestants.size()) - 1 : -1});
            }

    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    juce::AudioBuffer<float> input(2, kBlock * blocksPerRound);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < input.getNumSamples(); ++n)
            input.setSample(ch, n, noise(rng));
    juce::AudioBuffer<float> buffer(2, kBlock);
    juce::MidiBuffer midi;

    auto runBlocks = [&](juce::AudioPluginInstance& instance, double* energy)
    {
        for (int b = 0; b < blocksPerRound; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom(ch, 0, input, ch, b * kBlock, kBlock);
            instance.processBlock(buffer, midi);
            if (energy != nullptr)
                for (int ch = 0; ch < 2; ++ch)
                    for (int n = 0; n < kBlock; ++n)
                    {
                        const auto v = static_cast<double>(buffer.getSample(ch, n));
                        *energy += v * v;
                    }
        }
    };

    for (auto& c : contestants)
    {
        if (!prepareStereo(*c.instance))
        {
            std::cerr << c.label << ": refuses stereo in and out\n";
            return 1;
        }
        if (c.algorithm >= 0 && !selectAlgorithm(*c.instance, c.algorithm))
        {
            std::cerr << c.label << ": no Type parameter\n";
            return 1;
        }
        for (const auto& [name, value] : c.values)
            if (auto* p = parameterNamed(*c.instance, name))
                p->setValueNotifyingHost(value);
        // Past the first preparation and the parameter mapping; the output shows the plug-in is at work.
        double energy = 0.0;
        runBlocks(*c.instance, &energy);
        if (c.runningTwin >= 0)
        {
            // Frozen once the tail has built up, as a user freezes a pad; then held for a round before
            // timing.
            auto* freeze = parameterNamed(*c.instance, "Freeze");
            if (freeze == nullptr)
            {
                std::cerr << c.label << ": no Freeze parameter\n";
                return 1;
            }
            freeze->setValueNotifyingHost(1.0f);
            energy = 0.0;
            runBlocks(*c.instance, nullptr);
            runBlocks(*c.instance, &energy);
            if (freeze->getValue() < 0.5f)
            {
                std::cerr << c.label << ": Freeze did not stay on\n";
                return 1;
            }
        }
        c.outputRms = std::sqrt(energy / (2.0 * kBlock * blocksPerRound));
        if (c.algorithm >= 0 && !algorithmTaken(*c.instance, c.algorithm))
        {
            std::cerr << c.label << ": the Type did not take ("
                      << typeParameter(*c.instance)->getCurrentValueAsText() << ")\n";
            return 1;
        }
    }

    std::printf("Timing %d plug-ins: %d rounds of %d blocks of %d frames at %.0f Hz, interleaved...\n",
                static_cast<int>(contestants.size()), rounds, blocksPerRound, kBlock, kRate);
    const double frames = static_cast<double>(blocksPerRound) * kBlock;
    for (int round = 0; round < rounds; ++round)
        for (size_t k = 0; k < contestants.size(); ++k)
        {
            // The starting plug-in rotates, so none is always first after the others warmed the caches.
            auto& c = contestants[(k + static_cast<size_t>(round)) % contestants.size()];
            const double start = threadCpuNs();
            runBlocks(*c.instance, nullptr);
            c.nsPerFrame.push_back((threadCpuNs() - start) / frames);
        }

    const double hall = median(contestants[0].nsPerFrame);
    const double room = median(contestants[1].nsPerFrame);
    const double plate = median(contestants[2].nsPerFrame);

    std::printf("\n%-44s %10s %8s %8s %9s %9s %10s  %s\n", "plug-in", "median ns", "p10", "p90", "% core",
                "x DF Hall", "out RMS", "targets");
    for (const auto& c : contestants)
    {
        const double m = median(c.nsPerFrame);
        juce::String verdict;
        if (c.algorithm >= 0)
        {
            // At most 0.5 % of a core and 0.4 x Dragonfly Hall; tighter for the kinds Dragonfly also has.
            // Each target is judged on its own.
            const auto judge = [&verdict](const char* target, bool ok, double ratio)
            {
                if (verdict.isNotEmpty())
                    verdict << ", ";
                verdict << target << (ok ? " yes" : " NO");
                if (ratio > 0.0)
                    verdict << " (" << juce::String(ratio, 2) << ")";
            };
            const double allowed = c.baseline ? 1.1 : 1.0;
            if (c.runningTwin >= 0)
            {
                const double running = median(contestants[static_cast<size_t>(c.runningTwin)].nsPerFrame);
                judge("<=1.1 x running", m <= 1.1 * running, m / running);
            }
            else if (c.preset)
            {
                judge(c.baseline ? "<=0.44 x DF Hall" : "<=0.4 x DF Hall", m <= allowed * 0.4 * hall,
                      m / hall);
            }
            else
            {
                judge(c.baseline ? "<=0.55 % core" : "<=0.5 % core", m * kRate * 1e-9 <= allowed * 0.005,
                      0.0);
                judge(c.baseline ? "<=0.44 x DF Hall" : "<=0.4 x DF Hall", m <= allowed * 0.4 * hall,
                      m / hall);
                const juce::String name = kAlgorithms[c.algorithm];
                if (name == "Room" || name == "Room B")
                    judge(c.baseline ? "<=0.33 x DF Room" : "<=0.3 x DF Room", m <= allowed * 0.3 * room,
                          m / room);
                else if (name.startsWith("Plate"))
                    judge(c.baseline ? "<=1.1 x DF Plate" : "<=1 x DF Plate", m <= allowed * plate,
                          m / plate);
            }
        }
        std::printf("%-44s %10.1f %8.1f %8.1f %9.3f %9.2f %10.4f  %s\n", c.label.toRawUTF8(), m,
                    quantile(c.nsPerFrame, 0.1), quantile(c.nsPerFrame, 0.9), m * kRate * 1e-9 * 100.0,
                    m / hall, c.outputRms, verdict.toRawUTF8());
    }

    contestants.clear(); // instances go before the formats and JUCE
    return 0;
}
