// kelvane-render run as a user runs it: a separate process with its own HOME, judged by its exit
// status, what it prints and the files it leaves behind.
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The process environment, read in run to build the child's environment.
extern char** environ;

namespace
{
// Status stays -1 when the spawn fails or the child does not exit normally, and out and err then
// stay empty.
struct Result
{
    int status = -1;
    juce::String out, err;
};

/** A scratch folder that is also the child's HOME, so the plug-in's settings tree the processor
    creates lands here and not in the user's documents. Its name carries the process id, as test programs
    run side by side. */
class RenderCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // getNonexistentChildFile appends a number when a folder with this prefix already exists,
        // so a leftover from an earlier run with the same process id does not clash.
        root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getNonexistentChildFile("kelvane-cli-" + juce::String(static_cast<int>(::getpid())) + "-",
                                            "", false);
        // An ASSERT in SetUp ends the test before its body runs, so no test ever works in a
        // missing folder.
        ASSERT_TRUE(root.createDirectory());
        home = root.getChildFile("home");
        work = root.getChildFile("work");
        ASSERT_TRUE(home.createDirectory());
        ASSERT_TRUE(work.createDirectory());
    }
    // Removes home with it, and so any settings the child wrote there.
    void TearDown() override { root.deleteRecursively(); }

    // Starts the tool with the given arguments and waits for it. Stdin reads nothing, stdout and
    // stderr go to files, and the working folder is work. Returns the exit status and both
    // captured streams.
    Result run(const juce::StringArray& arguments) const
    {
        // Captures live in root, outside work, so filesInWork never sees them and the failure
        // tests can compare work before and after a run.
        const auto outFile = root.getChildFile("stdout.txt");
        const auto errFile = root.getChildFile("stderr.txt");

        // args owns the strings, and argv holds pointers into them, so args must outlive the
        // posix_spawn call. The first entry is the tool's own path, as argv[0].
        std::vector<std::string> args{KELVANE_RENDER_PATH};
        for (const auto& a : arguments)
            args.push_back(a.toStdString());
        // posix_spawn takes non-const char pointers, which data() of a non-const std::string
        // provides.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        // The parent's environment without anything that could point the child at the user's folders.
        std::vector<std::string> env{"HOME=" + home.getFullPathName().toStdString()};
        // Every variable passes except HOME, which is replaced by the scratch home, and any XDG_
        // variable.
        for (char** e = environ; *e != nullptr; ++e)
        {
            const juce::String entry(*e);
            if (!entry.startsWith("HOME=") && !entry.startsWith("XDG_"))
                env.push_back(*e);
        }
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        // Each run truncates both capture files, so a Result holds only that run's output.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outFile.getFullPathName().toRawUTF8(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.getFullPathName().toRawUTF8(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // With stdin on /dev/null the tool cannot block waiting for input. Stderr being a file,
        // not a terminal, is what RendersThroughAPresetFile relies on when it expects an empty
        // stderr.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        // Relative paths on the command line resolve in the working folder, as in a user's shell.
        posix_spawn_file_actions_addchdir_np(&actions, work.getFullPathName().toRawUTF8());
        pid_t pid = 0;
        // posix_spawn returns an error number rather than setting errno, and pid is only valid
        // when it returns 0. The path is used as given, without a PATH search.
        const int spawned = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
        // The actions are only needed while the child is set up, so they can be destroyed right
        // after the spawn.
        posix_spawn_file_actions_destroy(&actions);

        Result result;
        // A failed spawn yields status -1, which no test expects, so the test fails on its status
        // check.
        if (spawned != 0)
            return result;
        int status = 0;
        // Blocks until the child ends; there is no timeout.
        waitpid(pid, &status, 0);
        // A child killed by a signal reports -1, distinct from any real exit code.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Read only after waitpid, when the child has closed both files.
        result.out = outFile.loadFileAsString();
        result.err = errFile.loadFileAsString();
        return result;
    }

    /** Every file under the working folder, relative, sorted: a failed run must not change it. */
    juce::StringArray filesInWork() const
    {
        // Files and folders at every depth, without following links, named relative to work:
        // "Halls/Wet Hall.aup", for example.
        juce::StringArray names;
        for (const auto& f : work.findChildFiles(juce::File::findFilesAndDirectories, true, "*",
                                                 juce::File::FollowSymlinks::no))
            names.add(f.getRelativePathFrom(work));
        // Sorting gives a fixed order, so two listings compare equal whenever they hold the same
        // names.
        names.sort(false);
        return names;
    }

    /** A stereo WAV: a click and a short noise burst in a second of silence. */
    juce::File writeInput(const juce::String& name, double rate = 48000.0, int channels = 2) const
    {
        // One second long: at 48000 Hz that is 48000 frames per channel.
        juce::AudioBuffer<float> audio(channels, static_cast<int>(rate));
        // A new AudioBuffer's samples are not zeroed, and the silence around the click must be
        // exact.
        audio.clear();
        // The fixed seed makes every call write the same noise, so renders are repeatable across
        // runs.
        juce::Random random(7);
        for (int ch = 0; ch < channels; ++ch)
        {
            // A single click at sample 100. The 480-sample burst after it lasts 10 ms at 48 kHz.
            audio.setSample(ch, 100, 0.8f);
            for (int i = 2000; i < 2480; ++i)
                audio.setSample(ch, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));
        }
        const auto file = work.getChildFile(name);
        juce::WavAudioFormat wav;
        // 24-bit WAV with no metadata. The file is complete once the writer is destroyed at the
        // end of this function, before any run reads it.
        std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
            file.createOutputStream().release(), rate, static_cast<unsigned>(channels), 24, {}, 0));
        EXPECT_NE(writer, nullptr);
        writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
        return file;
    }

    // Writes a preset root element whose presetName is the file name without extension. The
    // caller's attributes are pasted in verbatim, so their values must already be quoted. The
    // parent folder is created first so nested names like "presets/Rooms/A Room.aup" work.
    juce::File writePreset(const juce::String& name, const juce::String& attributes) const
    {
        const auto file = work.getChildFile(name);
        file.getParentDirectory().createDirectory();
        file.replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Kelvane_Preset presetName=\"" +
                             file.getFileNameWithoutExtension() +
                             "\" majorVersion=\"1\" minorVersion=\"5\" revisionVersion=\"1\" " + attributes +
                             "/>\n");
        return file;
    }

    // Returns null when the file is missing or not in a registered format, which the tests check
    // before reading.
    static std::unique_ptr<juce::AudioFormatReader> open(const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        return std::unique_ptr<juce::AudioFormatReader>(formats.createReaderFor(file));
    }

    // Stdout under --json is expected to be a JSON array with one analysis per render. Anything
    // else gives a void var, whose lookups are void too, so a test fails on its comparison instead
    // of crashing.
    static juce::var firstAnalysis(const Result& result)
    {
        const auto parsed = juce::JSON::parse(result.out);
        return parsed.isArray() && parsed.size() > 0 ? parsed[0] : juce::var();
    }

    // home and work are children of root, so TearDown's single delete removes all three.
    juce::File root, home, work;
};

// The first run fails because the tool does not create the output's folder. The second runs after
// the folder exists.
TEST_F(RenderCli, RendersThroughAPresetFile)
{
    const auto input = writeInput("in.wav");
    // Hall, long, fully wet, as saved by the plug-in (Type is the algorithm number, the rest normalised).
    writePreset("Halls/Wet Hall.aup",
                "HQ=\"0.0\" Type=\"1\" PreDelay=\"0.0\" Diffuse=\"0.3\" Time=\"0.9\" Mod=\"0.0\" "
                "Tone=\"1.0\" Param1=\"0.5\" Param2=\"0.5\" Mix=\"1.0\" Active=\"1.0\" "
                "Freeze=\"0.0\" Limit=\"0.0\"");

    const auto r =
        run({"in.wav", "-o", "out/wet.wav", "--preset", "Halls/Wet Hall.aup", "--bits", "16", "--json"});
    ASSERT_EQ(r.status, 1) << "the output folder does not exist yet";
    EXPECT_TRUE(r.err.contains("does not exist"));
    ASSERT_TRUE(work.getChildFile("out").createDirectory());

    const auto ok =
        run({"in.wav", "-o", "out/wet.wav", "--preset", "Halls/Wet Hall.aup", "--bits", "16", "--json"});
    // The expected listing has five entries: in.wav, Halls, Halls/Wet Hall.aup, out and
    // out/wet.wav.
    ASSERT_EQ(ok.status, 0) << ok.err;
    EXPECT_TRUE(ok.err.isEmpty()) << "no progress bar or chatter when stderr is not a terminal: " << ok.err;

    const auto analysis = firstAnalysis(ok);
    EXPECT_EQ(analysis["algorithm"].toString(), "Hall");
    EXPECT_TRUE(analysis["settings"].toString().contains("Mix 100 %"));

    auto reader = open(work.getChildFile("out/wet.wav"));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->numChannels, 2u);
    EXPECT_EQ(reader->bitsPerSample, 16u);
    // No --rate is given, so the output keeps the input's rate.
    EXPECT_EQ(reader->sampleRate, 48000.0);
    // The automatic tail outlasts the one second of input by far at this decay.
    EXPECT_GT(reader->lengthInSamples, 3 * 48000);
    // Fully wet: the click itself is gone from the start, and the reverb is there.
    juce::AudioBuffer<float> audio(2, static_cast<int>(reader->lengthInSamples));
    reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
    // Sample 100 is where the input's click sits; with Mix at 1.0 no dry signal remains there.
    EXPECT_LT(std::abs(audio.getSample(0, 100)), 0.1f);
    // The RMS covers the second second (samples 48000 to 95999), after the input has ended, so
    // only reverb can supply it.
    EXPECT_GT(audio.getRMSLevel(0, 48000, 48000), 1e-3f);
    EXPECT_EQ(filesInWork().size(), 5) << filesInWork().joinIntoString(", "); // in, Halls, preset, out, wet
}

// Onsets are measured against a render at 0 ms, so the algorithm's own first-reflection delay
// cancels out and only the pre-delay is compared.
TEST_F(RenderCli, ParametersInDisplayUnitsMeanWhatTheDisplayShows)
{
    writeInput("in.wav");
    // Each spelling of the same pre-delay: name or ID, with or without blanks and unit, seconds, normalised
    // (0.69883 is 250 ms on the 0 .. 1500 ms range with skew 0.2).
    struct Case
    {
        const char* assignment;
        double preDelaySeconds;
    };
    // Every setting except the assignment under test stays fixed, including a fixed 1.5 s tail, so
    // renders differ only in pre-delay.
    const auto render = [this](const juce::String& assignment)
    {
        return run({"in.wav", "-o", "out.wav", "--algorithm", "room b", "--set", assignment, "--set",
                    "Mix=100%", "--set", "Time=0.6s", "--tail", "1.5s", "--bits", "32f", "--json"});
    };
    // Fully wet, so the first sound is the reverb's first reflection, which the pre-delay holds back.
    const double firstReflection = firstAnalysis(render("Pre Delay=0 ms"))["onsetSeconds"];

    for (const auto& c :
         {Case{"Pre Delay=250 ms", 0.25}, Case{"PRED=250", 0.25}, Case{"predelay=0.25s", 0.25},
          Case{"PRED=0.69883n", 0.25}, Case{"Pre Delay=40ms", 0.04}})
    {
        SCOPED_TRACE(c.assignment);
        const auto r = render(c.assignment);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto analysis = firstAnalysis(r);
        EXPECT_EQ(analysis["algorithm"].toString(), "Room B");
        EXPECT_TRUE(analysis["settings"].toString().contains("Time 600.0 ms"))
            << analysis["settings"].toString();
        // A tolerance of 0.001 s allows 48 samples of error at 48 kHz.
        EXPECT_NEAR(static_cast<double>(analysis["onsetSeconds"]) - firstReflection, c.preDelaySeconds,
                    0.001);

        auto reader = open(work.getChildFile("out.wav"));
        ASSERT_NE(reader, nullptr);
        EXPECT_TRUE(reader->usesFloatingPointData);
        // 48000 input frames plus 1.5 s × 48000 = 72000 tail frames gives 120000.
        EXPECT_EQ(reader->lengthInSamples, 48000 + 72000) << "one second of input and a fixed 1.5 s tail";
    }
}

TEST_F(RenderCli, BodeShiftIsPrintedAsTheShiftHeard)
{
    // The engine shifts by normalised Param 1 x 5000 Hz, linearly: typed or normalised, the printed
    // setting is that shift.
    struct Case
    {
        const char* assignment;
        const char* printed;
    };
    // 0.5n × 5000 Hz gives 2500 Hz, and 0.03n gives 150 Hz.
    for (const auto& c : {Case{"Param 1=700 Hz", "Param 1 700 Hz"}, Case{"PARAM1=0.5n", "Param 1 2500 Hz"},
                          Case{"Param 1=4Hz", "Param 1 4 Hz"}, Case{"Param 1=0.03n", "Param 1 150 Hz"}})
    {
        SCOPED_TRACE(c.assignment);
        // --ir renders an impulse response, so no input file is needed.
        const auto r = run({"--ir", "--algorithm", "Bode", "--set", c.assignment, "--set", "Time=0.3s",
                            "--tail", "0.5s", "--analyse", "--json", "-o", "bode.wav"});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto settings = firstAnalysis(r)["settings"].toString();
        // The trailing comma stops a prefix from matching: "Param 1 4 Hz," does not match "Param 1
        // 40 Hz,".
        EXPECT_TRUE(settings.contains(juce::String(c.printed) + ",")) << settings;
    }
}

TEST_F(RenderCli, ImpulseResponseOfRoomDecaysAtTheSetTime)
{
    // Room decays in s * Time with s = 0.7 + 0.3 * Param 1: at 100 % and with Tone fully open, exactly Time.
    for (const double seconds : {0.5, 1.5, 4.0})
    {
        SCOPED_TRACE(seconds);
        const auto r = run({"--ir", "--algorithm", "Room", "--set", "Param 1=100%", "--set", "Tone=16000 Hz",
                            "--set", "Time=" + juce::String(seconds) + " s", "--set", "Mix=100%", "--analyse",
                            "--json", "-o", "room.wav", "--plot", "room.png"});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto analysis = firstAnalysis(r);
        const double t30 = analysis["broadband"]["t30"];
        const double t20 = analysis["broadband"]["t20"];
        // T30 and T20 may each miss the set time by up to 15 %: ±0.225 s at 1.5 s.
        EXPECT_NEAR(t30, seconds, 0.15 * seconds);
        EXPECT_NEAR(t20, seconds, 0.15 * seconds);
        EXPECT_EQ(analysis["bands"].size(), 7);

        // The written response ends where it falls below -90 dBFS; the image is a PNG.
        auto reader = open(work.getChildFile("room.wav"));
        ASSERT_NE(reader, nullptr);
        // The bound is twice the decay time plus one second. At 4.0 s that is 384000 + 48000 =
        // 432000 samples.
        EXPECT_LT(reader->lengthInSamples, static_cast<juce::int64>(2.0 * seconds * 48000 + 48000));
        const auto png = juce::ImageFileFormat::loadFrom(work.getChildFile("room.png"));
        EXPECT_TRUE(png.isValid());
    }
}

// The settings use three spellings: normalised, in dB and without a unit. The round trip must
// print them identically from the preset and from the state.
TEST_F(RenderCli, StateBlobAndPresetRoundTripThroughTheTool)
{
    // Saved by the tool, then read back: the same settings come out.
    ASSERT_EQ(run({"--algorithm", "Plate 2", "--set", "RTIME=0.4n", "--set", "Param1=+3dB", "--set", "Mix=30",
                   "--save-preset", "plate.aup", "--save-state", "plate.state"})
                  .status,
              0);
    const auto fromPreset = firstAnalysis(run({"--ir", "--preset", "plate.aup", "--json"}));
    const auto fromState = firstAnalysis(run({"--ir", "--state", "plate.state", "--json"}));
    EXPECT_EQ(fromPreset["algorithm"].toString(), "Plate 2");
    EXPECT_TRUE(fromPreset["settings"].toString().contains("Param 1 3 dB"))
        << fromPreset["settings"].toString();
    EXPECT_EQ(fromPreset["settings"].toString(), fromState["settings"].toString());
    // The tool names the preset after its file, here "plate.aup".
    EXPECT_TRUE(work.getChildFile("plate.aup").loadFileAsString().contains("presetName=\"plate\""));
}

// Two presets share Type 0 and one has Type 2. --one-per-algorithm keeps the first of each
// algorithm, so only A Room and C Plate render.
TEST_F(RenderCli, BatchRendersEveryPresetOfAFolder)
{
    writeInput("in.wav");
    const juce::String rest =
        "PreDelay=\"0.0\" Diffuse=\"0.0\" Time=\"0.5\" Mod=\"0.0\" Tone=\"1.0\" Param1=\"0.5\" "
        "Param2=\"0.5\" Mix=\"0.5\" Active=\"1.0\" Freeze=\"0.0\" Limit=\"0.0\" HQ=\"0.0\"";
    writePreset("presets/Rooms/A Room.aup", "Type=\"0\" " + rest);
    writePreset("presets/Rooms/B Room.aup", "Type=\"0\" " + rest);
    writePreset("presets/Plates/C Plate.aup", "Type=\"2\" " + rest);

    const auto r = run({"in.wav", "--preset-folder", "presets", "--one-per-algorithm", "--out-dir", "renders",
                        "--analyse", "--plots", "--report", "renders/analysis.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Menu order is natural path order: Plates before Rooms; the second room is skipped.
    const auto written = work.getChildFile("renders").findChildFiles(juce::File::findFiles, false);
    juce::StringArray names;
    for (const auto& f : written)
        names.add(f.getFileName());
    names.sort(false);
    // Each kept preset yields a WAV and, because of --plots, a PNG; the report sits in the same
    // folder.
    EXPECT_EQ(names.joinIntoString("|"), "A Room.png|A Room.wav|C Plate.png|C Plate.wav|analysis.json");
    EXPECT_TRUE(r.out.contains("C Plate ") && r.out.contains("Plate 1"));
    const auto report = juce::JSON::parse(work.getChildFile("renders/analysis.json"));
    // One report entry per rendered preset, in menu order, so C Plate comes first.
    ASSERT_EQ(report.size(), 2);
    EXPECT_EQ(report[0]["name"].toString(), "C Plate");
}

// The expected statuses in the cases split into 2 for a bad command line and 1 for a file that is
// missing, unreadable or unwritable.
TEST_F(RenderCli, EveryFailureIsOneLineAndLeavesNoOutput)
{
    const auto input = writeInput("in.wav");
    const auto inputBytes = input.loadFileAsString();
    work.getChildFile("noise.wav").replaceWithText("this is not audio");
    work.getChildFile("bad.aup").replaceWithText("<Something/>");
    work.getChildFile("sub").createDirectory();
    const juce::String ok = "Mix=100%";
    writePreset("presets/A.aup", "Type=\"1\"");
    // A truncated preset beside a valid one, so the batch case fails partway through the folder.
    work.getChildFile("presets/B.aup")
        .replaceWithText("<Kelvane_Preset"); // broken: the batch must not half-appear

    struct Case
    {
        const char* what;
        juce::StringArray arguments;
        int status;
    };
    const std::vector<Case> cases{
        {"missing input", {"gone.wav", "-o", "out.wav"}, 1},
        {"input not audio", {"noise.wav", "-o", "out.wav"}, 1},
        {"input is a folder", {"sub", "-o", "out.wav"}, 1},
        {"unsupported output format", {"in.wav", "-o", "out.mp3"}, 2},
        {"float FLAC", {"in.wav", "-o", "out.flac", "--bits", "32f"}, 2},
        {"unknown option", {"in.wav", "-o", "out.wav", "--loud"}, 2},
        {"unknown parameter", {"in.wav", "-o", "out.wav", "--set", "Size=3"}, 2},
        {"unknown algorithm", {"in.wav", "-o", "out.wav", "--algorithm", "Cathedral"}, 2},
        {"value not a number", {"in.wav", "-o", "out.wav", "--set", "Mix=loud"}, 2},
        {"wrong unit", {"in.wav", "-o", "out.wav", "--set", "Tone=5 ms"}, 2},
        {"out of range", {"in.wav", "-o", "out.wav", "--set", "Mix=150%"}, 2},
        {"normalised out of range", {"in.wav", "-o", "out.wav", "--set", "MIX=1.5n"}, 2},
        {"bad tail", {"in.wav", "-o", "out.wav", "--tail", "long"}, 2},
        {"output is the input", {"in.wav", "-o", "in.wav"}, 2},
        {"output is the input by another path", {"in.wav", "-o", "sub/../in.wav", "--set", ok}, 2},
        {"saving over the preset read",
         {"in.wav", "-o", "out.wav", "--preset", "presets/A.aup", "--save-preset", "presets/A.aup"},
         2},
        {"folder does not exist", {"in.wav", "-o", "nowhere/out.wav"}, 1},
        {"folder not writable", {"in.wav", "-o", "/proc/kelvane-out.wav"}, 1},
        {"not a preset", {"in.wav", "-o", "out.wav", "--preset", "bad.aup"}, 1},
        {"not a state", {"in.wav", "-o", "out.wav", "--state", "in.wav"}, 1},
        {"broken preset in a batch", {"in.wav", "--preset-folder", "presets", "--out-dir", "renders"}, 1},
        {"nothing to render", {"--set", ok}, 2},
    };

    // The listing is taken once, before all cases, so each failed run must leave work exactly as
    // it found it, including files an earlier case might have left.
    const auto before = filesInWork();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto r = run(c.arguments);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(r.err.startsWith("kelvane-render: ")) << r.err;
        // trimEnd allows one trailing newline; any other newline fails the test.
        EXPECT_EQ(r.err.trimEnd().indexOfChar('\n'), -1) << "one line: " << r.err;
        EXPECT_TRUE(r.out.isEmpty()) << r.out;
        auto now = filesInWork();
        // Only the folder name is dropped; the next check requires that folder to hold no files.
        now.removeString("renders"); // the batch may create its folder, never files in it
        EXPECT_EQ(now, before) << now.joinIntoString(", ");
        EXPECT_EQ(work.getChildFile("renders").getNumberOfChildFiles(juce::File::findFiles, "*"), 0);
        EXPECT_EQ(input.loadFileAsString(), inputBytes);
    }
    // /proc lies outside work, so filesInWork cannot see it and it is checked separately.
    EXPECT_FALSE(juce::File("/proc/kelvane-out.wav").exists());
}

// The output exists before the run, and the preset is truncated, so the run fails after reading
// has begun.
TEST_F(RenderCli, AFailedRunLeavesAnEarlierOutputAsItWas)
{
    writeInput("in.wav");
    const auto output = work.getChildFile("out.wav");
    output.replaceWithText("an earlier render");
    work.getChildFile("bad.aup").replaceWithText("<Kelvane_Preset");
    // Fails after the output has been opened: its temporary file must go, the earlier render stay.
    const auto r = run({"in.wav", "-o", "out.wav", "--preset", "bad.aup"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(output.loadFileAsString(), "an earlier render");
    // Exactly three files means no temporary output was left beside them.
    EXPECT_EQ(work.getNumberOfChildFiles(juce::File::findFiles, "*"), 3) << "in.wav, out.wav, bad.aup";
}

TEST_F(RenderCli, HelpDocumentsEveryOption)
{
    const auto r = run({"--help"});
    ASSERT_EQ(r.status, 0);
    // The tokens are split on whitespace; "Examples:" checks that the help has an examples
    // section.
    const auto options =
        juce::StringArray::fromTokens("--output --out-dir --demo --ir --rate --mono --stereo --state "
                                      "--preset --preset-folder --one-per-algorithm "
                                      "--limit --algorithm --set --hq --no-hq --bits --tail --tail-cap "
                                      "--analyse --json --report --plot --plots "
                                      "--save-preset --save-state --list-parameters Examples:",
                                      false);
    // Each token must appear somewhere in stdout.
    for (const auto& option : options)
        EXPECT_TRUE(r.out.contains(option)) << option;
}
} // namespace
