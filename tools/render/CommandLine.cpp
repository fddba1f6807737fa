/*
 * Turns the argument words into an Options record in two passes: a loop that reads each option,
 * converting paths, durations, sample formats and switch words as it goes, then a block of
 * cross-checks that rejects contradictory or incomplete combinations. Every failure in this file
 * is thrown as a usageError, so the caller gets exit status 2 and one line of text. Most options
 * later on the line overwrite earlier ones; --preset and --set accumulate in order, and a second
 * input file is an error. helpText is the --help output and is not consulted by the parser.
 */
#include "CommandLine.h"

#include <cmath>

namespace tessmark::render
{
namespace
{
// Only a leading "~/" is expanded: "~/out.wav" becomes the home folder followed by "/out.wav", as
// substring(1) keeps the slash; a bare "~" stays literal. getChildFile leaves an absolute path as
// it is and resolves a relative one against the working folder.
juce::File pathArgument(const juce::String& text)
{
    const auto expanded =
        text.startsWith("~/")
            ? juce::File::getSpecialLocation(juce::File::userHomeDirectory).getFullPathName() +
                  text.substring(1)
            : text;
    return juce::File::getCurrentWorkingDirectory().getChildFile(expanded);
}

// Accepts "32" and "float" as well as the "32f" the message names; the text is trimmed and
// lower-cased, so " 32F " gives float32.
SampleFormat parseBits(const juce::String& text)
{
    const auto t = text.trim().toLowerCase();
    if (t == "16")
        return SampleFormat::int16;
    if (t == "24")
        return SampleFormat::int24;
    if (t == "32f" || t == "32" || t == "float")
        return SampleFormat::float32;
    throw usageError("--bits takes 16, 24 or 32f, not \"" + text + "\"");
}

// Used only for the inline form --hq=VALUE; plain --hq means on and never consumes the next word.
bool parseSwitchWord(const juce::String& text, const juce::String& what)
{
    const auto t = text.trim().toLowerCase();
    if (t == "on" || t == "1" || t == "yes" || t == "true")
        return true;
    if (t == "off" || t == "0" || t == "no" || t == "false")
        return false;
    throw usageError(what + " takes on or off, not \"" + text + "\"");
}
} // namespace

// strtod reads the leading number and leaves end at the first character after it, which is taken
// as the unit: "250 ms" gives 250 with unit "ms", so 0.25 s; "1.5" has no unit and counts as
// seconds. No digits (end == start), inf, nan and negatives are rejected; zero passes, so a caller
// that needs a positive length checks for it itself.
double parseDuration(const juce::String& text, const juce::String& what)
{
    const auto t = text.trim();
    const auto* start = t.toRawUTF8();
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    const auto unit = juce::String(juce::CharPointer_UTF8(end)).trim().toLowerCase();
    if (end == start || !std::isfinite(value) || value < 0.0)
        throw usageError(what + " must be a duration such as 5s or 250ms, not \"" + text + "\"");
    if (unit.isEmpty() || unit == "s" || unit == "sec")
        return value;
    if (unit == "ms")
        return value / 1000.0;
    throw usageError(what + " must be a duration such as 5s or 250ms, not \"" + text + "\"");
}

Options parseCommandLine(const juce::StringArray& arguments)
{
    Options options;
    for (int i = 0; i < arguments.size(); ++i)
    {
        auto argument = arguments[i];
        juce::String inlineValue;
        bool hasInlineValue = false;
        // Only long options split at "=": "--set=Mix=35%" gives argument "--set" and value
        // "Mix=35%", while "-o=x" is kept whole and later reported as an unknown option.
        if (argument.startsWith("--") && argument.containsChar('='))
        {
            inlineValue = argument.fromFirstOccurrenceOf("=", false, false);
            argument = argument.upToFirstOccurrenceOf("=", false, false);
            hasInlineValue = true;
        }

        // value() either returns the inline text or consumes the next word by advancing i, so the
        // loop skips that word; a value-taking option as the last word is an error.
        const auto value = [&]() -> juce::String
        {
            if (hasInlineValue)
                return inlineValue;
            if (i + 1 >= arguments.size())
                throw usageError(argument + " needs a value (see --help)");
            return arguments[++i];
        };
        // flag() guards options that take no value, so "--demo=yes" fails instead of the text
        // being ignored.
        const auto flag = [&]
        {
            if (hasInlineValue)
                throw usageError(argument + " takes no value");
        };

        // The comma operator runs flag() first, so a rejected inline value throws before the field
        // is set. A word starting with "-" that matches no option is an error, except "-" itself,
        // which like any other plain word is taken as the input file.
        if (argument == "-h" || argument == "--help")
            flag(), options.help = true;
        else if (argument == "--list-parameters")
            flag(), options.listParameters = true;
        else if (argument == "-o" || argument == "--output")
            options.output = pathArgument(value());
        else if (argument == "--out-dir")
            options.outputFolder = pathArgument(value());
        else if (argument == "--demo")
            flag(), options.demo = true;
        else if (argument == "--ir")
            flag(), options.impulse = true;
        else if (argument == "--rate")
        {
            // The character check rejects signs, exponents and suffixes such as "48k" that
            // getDoubleValue would partly parse; the range check then catches empty text and
            // "1.2.3", which parse to values under 8000.
            const auto text = value();
            options.sampleRate = text.getDoubleValue();
            if (!text.containsOnly("0123456789.") || options.sampleRate < 8000.0 ||
                options.sampleRate > 384000.0)
                throw usageError("--rate takes a sample rate in Hz from 8000 to 384000, not \"" + text +
                                 "\"");
        }
        else if (argument == "--mono")
            flag(), options.monoInput = true;
        else if (argument == "--stereo")
            flag(), options.monoInput = false;
        else if (argument == "--state")
            options.stateFile = pathArgument(value());
        else if (argument == "-p" || argument == "--preset")
            options.presets.push_back(pathArgument(value()));
        else if (argument == "--preset-folder")
            options.presetFolder = pathArgument(value());
        else if (argument == "--one-per-algorithm")
            flag(), options.onePerAlgorithm = true;
        else if (argument == "--limit")
        {
            const auto text = value();
            // As with --rate, digits only; "0" passes the character check but fails the count
            // check, so a limit of 0 (all presets) comes only from leaving --limit out.
            options.limit = text.getIntValue();
            if (!text.containsOnly("0123456789") || options.limit < 1)
                throw usageError("--limit takes a count of presets, not \"" + text + "\"");
        }
        else if (argument == "-a" || argument == "--algorithm")
            options.algorithm = value();
        else if (argument == "-s" || argument == "--set")
        {
            const auto text = value();
            // Split at the first "=", so "A=B=C" sets parameter "A" to "B=C"; both halves are
            // trimmed, and an empty name or value is not rejected here.
            if (!text.containsChar('='))
                throw usageError("--set takes NAME=VALUE, not \"" + text + "\"");
            options.assignments.push_back({text.upToFirstOccurrenceOf("=", false, false).trim(),
                                           text.fromFirstOccurrenceOf("=", false, false).trim()});
        }
        else if (argument == "--hq")
            options.hq = hasInlineValue ? parseSwitchWord(inlineValue, "--hq") : true;
        else if (argument == "--no-hq")
            flag(), options.hq = false;
        else if (argument == "--bits")
            options.format = parseBits(value());
        else if (argument == "--tail")
        {
            const auto text = value();
            // Only the word "auto", in any case, selects the automatic tail; anything else must
            // parse as a duration, and "--tail 0" is a valid fixed tail of no length.
            if (text.trim().equalsIgnoreCase("auto"))
                options.tail.automatic = true;
            else
            {
                // Clearing automatic here means the last --tail on the line wins, whichever kind
                // it is.
                options.tail.automatic = false;
                options.tail.seconds = parseDuration(text, "--tail");
            }
        }
        else if (argument == "--tail-cap")
        {
            options.tail.capSeconds = parseDuration(value(), "--tail-cap");
            // parseDuration lets zero through, which this rejects for the cap.
            if (options.tail.capSeconds <= 0.0)
                throw usageError("--tail-cap must be longer than zero");
        }
        else if (argument == "--analyse" || argument == "--analyze")
            flag(), options.analyse = true;
        else if (argument == "--json")
            flag(), options.json = true, options.analyse = true;
        else if (argument == "--report")
            options.reportFile = pathArgument(value()), options.analyse = true;
        else if (argument == "--plot")
            options.plotFile = pathArgument(value());
        else if (argument == "--plots")
            flag(), options.plots = true;
        else if (argument == "--save-preset")
            options.savePreset = pathArgument(value());
        else if (argument == "--save-state")
            options.saveState = pathArgument(value());
        else if (argument.startsWith("-") && argument != "-")
            throw usageError("unknown option " + argument + " (see --help)");
        else if (options.input != juce::File())
            throw usageError("more than one input file: " + options.input.getFullPathName() + " and " +
                             argument);
        else
            options.input = pathArgument(argument);
    }

    // Help and the parameter list need no input, so they skip every cross-check below; --help with
    // otherwise contradictory options still prints help.
    if (options.help || options.listParameters)
        return options;

    // --save-preset or --save-state alone is a valid run with no source, as it writes settings and
    // renders nothing.
    const int sources =
        (options.input != juce::File() ? 1 : 0) + (options.demo ? 1 : 0) + (options.impulse ? 1 : 0);
    const bool saves = options.savePreset != juce::File() || options.saveState != juce::File();
    if (sources > 1)
        throw usageError("give one of an input file, --demo or --ir");
    if (sources == 0 && !saves)
        throw usageError("nothing to render: give an input file, --demo or --ir (see --help)");

    // Batch means --out-dir was given; several checks below pair an output with its batch or
    // single form: -o against --out-dir, --plot against --plots.
    const bool batch = options.isBatch();
    if (batch && options.output != juce::File())
        throw usageError("-o names one output, --out-dir a folder for several: give one of them");
    if (batch && sources == 0)
        throw usageError("--out-dir needs an input file, --demo or --ir");
    // Without --out-dir only one preset can be applied, so a second --preset or any
    // --preset-folder is an error even if it would select one file.
    if (!batch && (options.presets.size() > 1 || options.presetFolder != juce::File()))
        throw usageError("several presets need --out-dir, the folder their renders go to");
    if (!batch && options.plots)
        throw usageError("--plots goes with --out-dir; for one render name the file with --plot");
    if (batch && options.plotFile != juce::File())
        throw usageError("--plot names one file; with --out-dir use --plots");
    // --one-per-algorithm with only --preset files is rejected, since it picks from the folder
    // listing.
    if (options.onePerAlgorithm && options.presetFolder == juce::File())
        throw usageError("--one-per-algorithm picks from --preset-folder");
    // A file or --demo render outside batch must name -o; a save-only run with no source needs
    // none.
    if (!batch && !options.impulse && sources == 1 && options.output == juce::File())
        throw usageError("no output: give -o FILE (or --out-dir FOLDER)");
    // An impulse response needs no audio file, but some result must come out: -o, --analyse (also
    // set by --json and --report), --plot or a save.
    if (!batch && options.impulse && options.output == juce::File() && !options.analyse &&
        options.plotFile == juce::File() && !saves)
        throw usageError("no output: give -o FILE, --analyse or --plot FILE");
    return options;
}

// The text is a raw string, so its quotes and the trailing backslash of the next-to-last example
// print as typed.
juce::String helpText()
{
    return R"(kelvane-render: runs the Kelvane reverb offline, renders audio files and impulse responses and
measures them.

Usage:
  kelvane-render [settings] INPUT -o OUTPUT         render an audio file through the reverb
  kelvane-render [settings] --demo -o OUTPUT        render the built-in demo signal
  kelvane-render [settings] --ir [-o OUTPUT] --analyse
                                                    render and measure the impulse response
  kelvane-render [settings] (INPUT | --demo | --ir) --out-dir FOLDER
                 (--preset FILE ... | --preset-folder FOLDER)
                                                    one render per preset into FOLDER
  kelvane-render [settings] --save-preset FILE.aup  write the settings as a preset, render nothing

Input:
  INPUT                 WAV, AIFF, FLAC or Ogg Vorbis, mono or stereo; rendered at its own rate
  --demo                a built-in demo signal (drums, plucks, a chord and a click, about 5 s)
  --ir                  a single full-scale sample in both channels: the impulse response
  --rate HZ             sample rate of --demo and --ir (default 48000)
  --mono                feed the reverb one channel (a stereo file is mixed down)
  --stereo              feed the reverb two channels (a mono file is doubled)

Settings, applied in this order (everything starts from the parameter defaults; the plug-in's
INIT preset is not applied):
  --state FILE          a host state blob, as the plug-in's getStateInformation writes it
  -p, --preset FILE     a preset file (.aup); repeat with --out-dir to render several
  --preset-folder DIR   every .aup under DIR (sub-folders included, in menu order); needs --out-dir
  --one-per-algorithm   from --preset-folder, only the first preset of each algorithm
  --limit N             render at most the first N presets
  -a, --algorithm NAME  Room, Hall, Plate 1, Plate 2, Springy, Glass, Flow, Shimmer, Bode,
                        Formant or Room B (case and blanks do not matter: "plate2")
  -s, --set NAME=VALUE  one parameter; repeat as needed, applied left to right (see below)
  --hq, --no-hq         run the reverb at twice the rate, or not (overrides a preset)

Parameter values (--set):
  NAME is the parameter's name or ID, case and blanks ignored: "Pre Delay", PreDelay or PRED.
  VALUE is what the plug-in's value field accepts, in the parameter's display unit; the unit may
  be typed and is then checked:  Mix=35%  "Pre Delay=20 ms"  Tone=8000Hz  Tone=8kHz
  Time is the decay time the display shows, in ms or s:  Time=2500  Time=2.5s
  Param 1 and Param 2 take the unit of the current algorithm (set the algorithm first):
  Hall Param1=+3dB, Shimmer Param1=12st, Bode Param1=250Hz.
  Type takes an algorithm name or number; Active, Freeze, Limit, HQ take on or off.
  A number with the suffix n is a normalised value 0..1 set as is:  RTIME=0.4n
  kelvane-render --list-parameters prints every parameter with its ID, unit and range.

Output:
  -o, --output FILE     the rendered audio; the format follows the extension
                        (.wav, .aif/.aiff, .flac, .ogg); always stereo
  --out-dir FOLDER      with presets: FOLDER/<preset name>.wav each (created when missing)
  --bits 16|24|32f      sample format (default 24; 32f is 32-bit float, WAV only; Ogg ignores it)
  --tail auto|DURATION  what follows the input: a fixed length (5s, 800ms) or auto (default):
                        until the output stays below -90 dBFS, trimmed there
  --tail-cap DURATION   longest automatic tail (default 60s; a frozen reverb never decays)
  --save-preset FILE    also write the settings as a preset file (.aup)
  --save-state FILE     also write the settings as a host state blob

Analysis of the impulse response of the settings (also when rendering a file):
  --analyse             print T20, T30 and EDT (Schroeder backward integration) broadband and per
                        octave band 125 Hz .. 8 kHz, the peak level and the IACC of the tail
                        (from 80 ms after the onset); with several presets one line per preset
  --json                print the analysis as JSON instead of the table
  --report FILE         also write the analysis as JSON to FILE
  --plot FILE.png       energy decay curves per octave band and a spectrogram of the response
  --plots               with --out-dir: FOLDER/<preset name>.png each
  The analysis measures the reverb itself: its impulse response is taken with Mix at 100 %, as the
  dry impulse would otherwise swamp the early decay. A response written with --ir -o keeps the Mix
  that is set.

Files are written to a temporary file in the destination folder and renamed once complete; a
failed run leaves no partial file. Exit status: 0 done, 1 a file could not be read or written,
2 the command line is wrong, 130 interrupted. A progress bar is drawn on stderr when it is a
terminal.

Examples:
  kelvane-render vocal.wav -o vocal-hall.wav --algorithm Hall --set Time=3.2s --set Mix=30%
  kelvane-render drums.flac -o drums.wav --preset "Plates/Bright Plate.aup" --bits 32f --tail 4s
  kelvane-render --ir --algorithm Room --set Param1=100% --set Time=1500ms --set Mix=100% --analyse
  kelvane-render --ir --preset Hall.aup -o hall-ir.wav --analyse --json --plot hall-ir.png
  kelvane-render --demo --preset-folder presets --one-per-algorithm --limit 5 --out-dir ~/demo \
                 --analyse --plots
  kelvane-render --algorithm "Plate 2" --set RTIME=0.4n --save-preset "My Plate.aup"
)";
}

} // namespace tessmark::render
