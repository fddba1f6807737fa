// kelvane-render: the plug-in's processor run offline on files, the demo signal or an impulse, with
// analysis of the impulse response. See helpText() in CommandLine.cpp for the options.
#include "AnalysisReport.h"
#include "AudioFiles.h"
#include "CommandLine.h"
#include "DemoSignal.h"
#include "analysis/IrAnalysis.h"
#include "ParameterAssignment.h"
#include "Plot.h"
#include "Progress.h"
#include "Renderer.h"
#include "core/KelvaneAudioProcessor.h"
#include "core/PresetCatalogue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>

using namespace tessmark;
using namespace tessmark::render;

namespace
{
// Set only by the signal handler and handed by address to every render call in run(). An atomic
// store is about all a handler may do, so stopping is left to the render that holds the flag.
std::atomic<bool> interrupted{false};

// Installed for both SIGINT and SIGTERM in main. It only records the request and does no cleanup
// itself.
extern "C" void onInterrupt(int)
{
    interrupted.store(true);
}

// Passed as the threshold for both kinds of file render, the processed input and the written
// impulse response. The analysis render uses kAnalysisThresholdDb instead.
constexpr double kFileTailThresholdDb = -90.0;
/** The analysed response runs further down than a rendered file, so that the decay curves of quiet
    octave bands are not bent by the cut. */
constexpr double kAnalysisThresholdDb = -120.0;

// One render to perform. In batch mode its name becomes the stem of the .wav and .png files, and
// in every mode it labels the progress bar, notes and analysis entry.
struct Job
{
    juce::String name;
    juce::File preset; // none: the settings of the command line alone
};

/** The same file however it is named: symbolic links, "..", a relative path. */
juce::String identityOf(const juce::File& file)
{
    // realpath allocates its result with malloc, so it is freed here. It returns null for a path
    // that does not exist yet, and the empty string then tells the caller to try the folder.
    const auto resolve = [](const juce::File& f) -> juce::String
    {
        if (char* real = realpath(f.getFullPathName().toRawUTF8(), nullptr))
        {
            const auto path = juce::String::fromUTF8(real);
            std::free(real);
            return path;
        }
        return {};
    };
    // A file not written yet, which is the usual case for an output, has no real path. So its
    // folder is resolved and the name appended; "out/../out/a.wav" and "out/a.wav" then give the
    // same key once "out" exists. If even the folder fails, its path is used as given.
    const auto whole = resolve(file);
    if (whole.isNotEmpty())
        return whole;
    const auto folder = resolve(file.getParentDirectory());
    return (folder.isNotEmpty() ? folder : file.getParentDirectory().getFullPathName()) + "/" +
           file.getFileName();
}

// Jobs come in this order: presets from the folder in catalogue order, then the --preset files,
// then the whole list is cut to the limit. If nothing remains, a single job without a preset is
// made. Last, duplicate names get a counter.
std::vector<Job> collectJobs(const Options& options)
{
    std::vector<Job> jobs;
    if (options.presetFolder != juce::File())
    {
        if (!options.presetFolder.isDirectory())
            throw runtimeError("no preset folder at " + options.presetFolder.getFullPathName());
        // A processor at 48 kHz is used only so the catalogue can scan, and so each preset can be
        // loaded to read its algorithm; it renders nothing.
        OfflineReverb scanner(48000.0, false);
        PresetCatalogue catalogue(scanner.getProcessor());
        catalogue.rebuildCatalogue(options.presetFolder.getFullPathName());
        std::map<int, bool> seen;
        for (int i = 0; i < catalogue.paths.size(); ++i)
        {
            const juce::File preset(catalogue.paths[i]);
            // Keeps the first preset the catalogue lists for each algorithm and skips later ones.
            // A missing key in seen reads as false on the first lookup.
            if (options.onePerAlgorithm)
            {
                scanner.loadPreset(preset);
                if (seen[scanner.getProcessor().getCurrentAlgorithm()])
                    continue;
                seen[scanner.getProcessor().getCurrentAlgorithm()] = true;
            }
            jobs.push_back({preset.getFileNameWithoutExtension(), preset});
        }
        if (jobs.empty())
            throw runtimeError("no presets (.aup) under " + options.presetFolder.getFullPathName());
    }
    for (const auto& preset : options.presets)
        jobs.push_back({preset.getFileNameWithoutExtension(), preset});
    // The limit cuts from the end, so explicit presets after the folder's are dropped first. A
    // limit of 0 or less means no limit.
    if (options.limit > 0 && jobs.size() > static_cast<size_t>(options.limit))
        jobs.resize(static_cast<size_t>(options.limit));

    if (jobs.empty())
    {
        // Impulse mode wins over the demo, and the demo wins over the input file's name.
        const auto name = options.impulse ? juce::String("impulse response")
                          : options.demo  ? juce::String("demo")
                                          : options.input.getFileNameWithoutExtension();
        jobs.push_back({name, {}});
    }

    // Two presets of the same name from different folders must not overwrite each other's renders.
    std::map<juce::String, int> uses;
    // Names are counted without case, so "Room", "room" and "ROOM" become "Room", "room (2)" and
    // "ROOM (3)".
    for (auto& job : jobs)
        if (const int n = ++uses[job.name.toLowerCase()]; n > 1)
            job.name << " (" << n << ")";
    return jobs;
}

// Sources are applied from broadest to narrowest: the state file, then the preset, the algorithm,
// each assignment and finally HQ. Each later one wins for the parameters it touches. Assignments
// follow the algorithm because Time and the algorithm-dependent parameters are read by the
// algorithm the processor runs at that moment.
void configure(OfflineReverb& reverb, const Options& options, const juce::File& preset)
{
    if (options.stateFile != juce::File())
        reverb.loadState(options.stateFile);
    if (preset != juce::File())
        reverb.loadPreset(preset);
    if (options.algorithm.isNotEmpty())
        reverb.setAlgorithm(findAlgorithm(options.algorithm));
    for (const auto& assignment : options.assignments)
        reverb.apply(assignment);
    if (options.hq.has_value())
        reverb.setNormalised(kHQ, *options.hq ? 1.0f : 0.0f);
}

// The caller needs at least one channel in source. Mono averages every channel, so stereo gives
// 0.5 L + 0.5 R. Stereo takes the first two channels, and a one-channel source lands in both
// because min(1, 0) picks channel 0.
juce::AudioBuffer<float> asInputLayout(const juce::AudioBuffer<float>& source, bool mono)
{
    const int n = source.getNumSamples();
    juce::AudioBuffer<float> out(mono ? 1 : 2, n);
    if (mono)
    {
        out.clear();
        for (int ch = 0; ch < source.getNumChannels(); ++ch)
            out.addFrom(0, 0, source, ch, 0, n, 1.0f / static_cast<float>(source.getNumChannels()));
    }
    else
    {
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom(ch, 0, source, std::min(ch, source.getNumChannels() - 1), 0, n);
    }
    return out;
}

// The steps run in order: validate everything, collect jobs, reserve every output against the
// inputs and each other, read the source, then render and analyse each job into pending files.
// Those files are committed only after the last job, and then the results are printed.
int run(const Options& options)
{
    if (options.help)
    {
        std::cout << helpText();
        return kExitOk;
    }
    if (options.listParameters)
    {
        // The command-line settings are applied first, so the ranges listed are those of the
        // chosen algorithm.
        OfflineReverb reverb(48000.0, false);
        configure(reverb, options, {});
        std::cout << describeParameters(reverb.getProcessor());
        return kExitOk;
    }

    // Everything that can be checked before a render is: a long render must not end in a usage error.
    if (options.algorithm.isNotEmpty())
        findAlgorithm(options.algorithm);
    // The result is discarded; the call is made only for its usage error on an unknown name.
    for (const auto& assignment : options.assignments)
        findParameter(assignment.parameter);
    if (options.output != juce::File())
        checkOutputFormat(options.output, options.format);
    // Batch outputs are always named <job>.wav below, so a .wav name in the folder is what gets
    // checked against the format.
    if (options.isBatch())
        checkOutputFormat(options.outputFolder.getChildFile("x.wav"), options.format);
    if (options.isBatch() && (options.savePreset != juce::File() || options.saveState != juce::File()))
        throw usageError("--save-preset and --save-state save one setting; they do not go with --out-dir");

    const auto jobs = collectJobs(options);

    // Inputs are never overwritten, and no two outputs share a file.
    std::map<juce::String, juce::String> inputs;
    // Keys are resolved identities, so a different spelling of the same path still matches; the
    // value keeps the spelling for the error message.
    for (const auto& file : {options.input, options.stateFile})
        if (file != juce::File())
            inputs[identityOf(file)] = file.getFullPathName();
    for (const auto& job : jobs)
        if (job.preset != juce::File())
            inputs[identityOf(job.preset)] = job.preset.getFullPathName();

    // The folder is created before any output is reserved. identityOf resolves a not-yet-written
    // file through its folder, and without the folder it falls back to the raw path, which would
    // not match a differently spelt one.
    if (options.isBatch() && !options.outputFolder.isDirectory() && !options.outputFolder.createDirectory())
        throw runtimeError("cannot create the folder " + options.outputFolder.getFullPathName());

    std::vector<std::unique_ptr<PendingFile>> pending;
    std::map<juce::String, bool> outputs;
    // An empty file means the output was not asked for and gives null. Otherwise it throws if the
    // file is an input or was already reserved. The PendingFile is owned by pending, and the
    // returned pointer stays valid as that vector grows because only the unique_ptrs move.
    const auto reserve = [&](const juce::File& file) -> PendingFile*
    {
        if (file == juce::File())
            return nullptr;
        const auto id = identityOf(file);
        if (const auto it = inputs.find(id); it != inputs.end())
            throw usageError("the output " + file.getFullPathName() + " is the input " + it->second);
        if (outputs[id])
            throw usageError(file.getFullPathName() + " is named for two outputs");
        outputs[id] = true;
        pending.push_back(std::make_unique<PendingFile>(file));
        return pending.back().get();
    };

    struct JobFiles
    {
        PendingFile* audio = nullptr;
        PendingFile* plot = nullptr;
    };
    std::vector<JobFiles> files;
    for (const auto& job : jobs)
    {
        JobFiles f;
        if (options.isBatch())
        {
            f.audio = reserve(options.outputFolder.getChildFile(job.name + ".wav"));
            if (options.plots)
                f.plot = reserve(options.outputFolder.getChildFile(job.name + ".png"));
        }
        else
        {
            f.audio = reserve(options.output);
            f.plot = reserve(options.plotFile);
        }
        files.push_back(f);
    }
    auto* report = reserve(options.reportFile);
    auto* presetOut = reserve(options.savePreset);
    auto* stateOut = reserve(options.saveState);

    // The input.
    juce::AudioBuffer<float> source;
    // A file's own rate wins over options.sampleRate. The demo and the impulse use the rate from
    // the options.
    double rate = options.sampleRate;
    if (options.input != juce::File())
    {
        auto read = readAudioFile(options.input);
        source = std::move(read.audio);
        rate = read.sampleRate;
    }
    else if (options.demo)
        source = makeDemoSignal(rate);
    // Without an explicit mono setting, only a one-channel input file runs mono; the demo and the
    // impulse run stereo.
    const bool mono =
        options.monoInput.value_or(options.input != juce::File() && source.getNumChannels() == 1);
    // In impulse mode source stays empty with no channels and is left so.
    if (source.getNumChannels() > 0)
        source = asInputLayout(source, mono);

    std::vector<AnalysisEntry> entries;
    for (size_t j = 0; j < jobs.size(); ++j)
    {
        const auto& job = jobs[j];
        // A fresh processor for each job, so settings from one preset cannot carry into the next.
        OfflineReverb reverb(rate, mono);
        configure(reverb, options, job.preset);
        auto& processor = reverb.getProcessor();

        if (presetOut != nullptr)
        {
            const auto text = reverb.presetText(presetOut->getTarget().getFileNameWithoutExtension());
            writeBytes(*presetOut, text.toRawUTF8(), text.getNumBytesAsUTF8());
        }
        if (stateOut != nullptr)
        {
            const auto blob = reverb.stateBlob();
            writeBytes(*stateOut, blob.getData(), blob.getSize());
        }

        const auto label = jobs.size() > 1 ? job.name : juce::String("Rendering");
        const auto renderShowingProgress = [&](const juce::AudioBuffer<float>& in, const TailSpec& tail,
                                               double thresholdDb, const juce::String& what)
        {
            // The main render shows the bare label. Otherwise "the " is stripped, so "the analysed
            // response" shows as "Hall (analysed response)".
            ProgressBar bar(what == "the render"
                                ? label
                                : label + " (" + what.fromFirstOccurrenceOf("the ", false, false) + ")");
            auto rendered = reverb.render(
                in, tail, thresholdDb, [&bar](double f) { bar.update(f); }, &interrupted);
            bar.finish();
            // A capped tail is only reported; the shortened render is still written and analysed.
            if (rendered.tailCapped)
                std::cerr << "kelvane-render: note: " << what << " of " << job.name << " was cut at "
                          << tail.capSeconds << " s" << std::endl;
            return rendered;
        };

        if (files[j].audio != nullptr)
        {
            const auto rendered =
                options.impulse
                    ? renderShowingProgress(reverb.makeImpulse(), options.tail, kFileTailThresholdDb,
                                            "the impulse response")
                    : renderShowingProgress(source, options.tail, kFileTailThresholdDb, "the render");
            writeAudio(*files[j].audio, rendered.audio, rate, options.format);
        }

        if (!options.analyse && files[j].plot == nullptr)
            continue;

        // Without an audio file nothing was rendered for this job above. The analysis below
        // renders its own impulse in either case.
        AnalysisEntry entry;
        entry.name = job.name;
        entry.algorithm = processor.getParameter(kType).getText(processor.getParameter(kType).getValue(), 32);
        // Read before Mix is forced to full below, so the entry and the plot show the settings the
        // file was rendered with.
        entry.settings = describeSettings(processor);
        if (files[j].audio != nullptr)
            entry.output = files[j].audio->getTarget().getFullPathName();

        // The analysis measures the reverb itself: at a lower Mix the dry impulse would swamp the early
        // decay and the peak.
        reverb.setNormalised(kMix, 1.0f);
        // Only the cap is taken from the command line; the other tail options keep their defaults
        // for the analysed response.
        TailSpec analysisTail;
        analysisTail.capSeconds = options.tail.capSeconds;
        const auto ir = renderShowingProgress(reverb.makeImpulse(), analysisTail, kAnalysisThresholdDb,
                                              "the analysed response");
        // Channels 0 and 1 are both read, which relies on the render being stereo.
        entry.ir = analysis::analyseImpulseResponse(ir.audio.getReadPointer(0), ir.audio.getReadPointer(1),
                                                    static_cast<size_t>(ir.audio.getNumSamples()), rate);
        if (files[j].plot != nullptr)
        {
            const auto png = plotImpulseResponse(ir.audio, rate, entry);
            writeBytes(*files[j].plot, png.getData(), png.getSize());
        }
        entries.push_back(std::move(entry));
    }

    // Written once, after the loop, holding the entries of every analysed job.
    if (report != nullptr)
    {
        const auto json = formatJson(entries);
        writeBytes(*report, json.toRawUTF8(), json.getNumBytesAsUTF8());
    }

    // All or nothing: only now does any output appear under its name.
    for (auto& file : pending)
        file->commit();

    if (options.analyse)
    {
        // JSON wins over the other formats. Several entries or any batch get a summary, and a
        // single entry gets its full table.
        if (options.json)
            std::cout << formatJson(entries);
        else if (entries.size() > 1 || options.isBatch())
            std::cout << formatSummary(entries);
        else if (!entries.empty())
            std::cout << formatTable(entries.front());
    }
    if (!options.json)
    {
        if (options.isBatch())
            std::cout << "\nWrote " << jobs.size() << (jobs.size() == 1 ? " render" : " renders")
                      << (options.plots ? " with plots" : "") << " to "
                      << options.outputFolder.getFullPathName() << std::endl;
        else
            for (const auto& file : pending)
                std::cout << "Wrote " << file->getTarget().getFullPathName() << std::endl;
    }
    return kExitOk;
}
} // namespace

// Signal handlers are installed before parsing, so an interrupt during any render sets the flag.
int main(int argc, char* argv[])
{
    // Fonts for the plots come through the GUI module.
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add(juce::CharPointer_UTF8(argv[i]));

    // CliError carries its own exit code, and any other exception gives kExitFailure. A throw
    // before the commit loop in run() leaves no reserved output committed.
    try
    {
        return run(parseCommandLine(arguments));
    }
    catch (const CliError& error)
    {
        std::cerr << "kelvane-render: " << error.what() << std::endl;
        return error.exitCode;
    }
    catch (const std::exception& error)
    {
        std::cerr << "kelvane-render: " << error.what() << std::endl;
        return kExitFailure;
    }
}
