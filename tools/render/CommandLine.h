#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <stdexcept>
#include <vector>

namespace tessmark::render
{

/** A failure the user can act on: one line for stderr and the exit status. */
struct CliError : std::runtime_error
{
    CliError(const juce::String& message, int status)
        : std::runtime_error(message.toStdString()), exitCode(status)
    {
    }
    int exitCode;
};

enum ExitCode : int
{
    kExitOk = 0,
    kExitFailure = 1, // the input could not be read or the output not written
    kExitUsage = 2,   // the command line asks for something that does not exist or does not parse
    kExitInterrupted = 130,
};

inline CliError usageError(const juce::String& message)
{
    return {message, kExitUsage};
}
inline CliError runtimeError(const juce::String& message)
{
    return {message, kExitFailure};
}

/** One --set: the parameter as typed and its value text, applied in command-line order. */
struct Assignment
{
    juce::String parameter;
    juce::String value;
};

struct TailSpec
{
    bool automatic = true;
    double seconds = 0.0;     // a fixed tail
    double capSeconds = 60.0; // an automatic tail never runs longer
};

enum class SampleFormat
{
    int16,
    int24,
    float32
};

struct Options
{
    bool help = false;
    bool listParameters = false;

    // What goes in: a file, the built-in demo signal or an impulse.
    juce::File input;
    bool demo = false;
    bool impulse = false;
    std::optional<bool> monoInput; // unset: as the file has it
    double sampleRate = 48000.0;   // for the demo signal and the impulse

    // Settings, applied in this order: state, preset, algorithm, each --set, HQ.
    juce::File stateFile;
    std::vector<juce::File> presets;
    juce::File presetFolder;
    bool onePerAlgorithm = false;
    int limit = 0; // at most this many presets; 0: all
    juce::String algorithm;
    std::vector<Assignment> assignments;
    std::optional<bool> hq;

    // What comes out.
    juce::File output;
    juce::File outputFolder; // batch: one file per preset
    SampleFormat format = SampleFormat::int24;
    TailSpec tail;
    bool analyse = false;
    bool json = false;
    juce::File reportFile;
    juce::File plotFile;
    bool plots = false; // batch: a plot next to each output
    juce::File savePreset;
    juce::File saveState;

    bool isBatch() const { return outputFolder != juce::File(); }
};

/** Reads the arguments (without the program name); relative paths resolve against the working folder.
    Throws CliError for anything unknown, missing or contradictory. */
Options parseCommandLine(const juce::StringArray& arguments);

juce::String helpText();

/** "5s", "250 ms", "1.5": seconds; throws a usage error otherwise. */
double parseDuration(const juce::String& text, const juce::String& what);

} // namespace tessmark::render
