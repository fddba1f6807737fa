/*
 * Checks how KelvaneAudioProcessor saves and restores its state as a Kelvane_Preset XML element
 * wrapped in a host's binary blob. It covers round trips, the attribute order, reading Type
 * according to the stored version, defaults and clamping, and parameter locks. It also covers when
 * the editor size is written and read, re-saving to identical bytes, and whether a restored Freeze
 * survives a restore or preset load while audio runs. Most tests save with getStateInformation,
 * rebuild a blob with stateBlob from the support header, and feed it back through restore.
 */
#include "ProcessorFixture.h"
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tessmark;
using namespace tessmark::test;

namespace
{
// Unwraps the processor's saved blob back into XML. The result is null if the blob holds no XML,
// so callers that dereference it expect a valid state.
std::unique_ptr<juce::XmlElement> stateOf(KelvaneAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);
    return juce::AudioProcessor::getXmlFromBinary(blob.getData(), static_cast<int>(blob.getSize()));
}

/** A new processor given a host's state before its first prepare, then prepared. */
std::unique_ptr<KelvaneAudioProcessor> restoredThenPrepared(const juce::MemoryBlock& blob)
{
    // Restoring comes before setPlayConfigDetails and prepareToPlay, in the order a host uses when
    // it hands back state before the first prepare.
    auto processor = std::make_unique<KelvaneAudioProcessor>();
    restore(*processor, blob);
    processor->setPlayConfigDetails(2, 2, 48000.0, 512);
    processor->prepareToPlay(48000.0, 512);
    return processor;
}

// Used only in failure messages. It gives an empty string when the blob holds no XML, so a failed
// comparison still prints.
juce::String xmlText(const juce::MemoryBlock& blob)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary(blob.getData(), static_cast<int>(blob.getSize()));
    return xml != nullptr ? xml->toString(juce::XmlElement::TextFormat().singleLine()) : juce::String();
}
} // namespace

TEST(State, RoundTripCarriesEveryParameterAndTheName)
{
    auto source = makePreparedProcessor();
    setValues(*source, kDistinctValues);
    source->presetName = "Cathedral";

    juce::MemoryBlock blob;
    source->getStateInformation(blob);

    auto target = makePreparedProcessor();
    restore(*target, blob);

    const auto restored = parameterValues(*target);
    for (int i = 0; i < kNumParameters; ++i)
        EXPECT_EQ(restored[static_cast<size_t>(i)], kDistinctValues[static_cast<size_t>(i)])
            << kParameterSpecs[i].name;
    // Type 0.07 in kDistinctValues is Shimmer, so the algorithm follows from the restored
    // normalised Type.
    EXPECT_EQ(target->getCurrentAlgorithm(), kShimmer);
    EXPECT_EQ(target->presetName, "Cathedral");
    // The version fields come from the saving processor itself, since the test never sets them: 1,
    // 5, 1.
    EXPECT_EQ(target->stateVersion[0], 1);
    EXPECT_EQ(target->stateVersion[1], 5);
    EXPECT_EQ(target->stateVersion[2], 1);
}

// Hosts and preset files see these attributes in exactly this order. Type is written as an integer
// index ("3") rather than its normalised value, while Mix, left at its default, is written
// normalised as "0.5".
TEST(State, AttributesInOrderWithTypeAsAnInteger)
{
    auto processor = makePreparedProcessor();
    setPlain(*processor, kType, 3.0f);
    processor->currentWidth = 777;
    processor->currentHeight = 555;

    const auto xml = stateOf(*processor);
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("Kelvane_Preset"));
    const std::vector<juce::String> expected{"presetName",
                                             "majorVersion",
                                             "minorVersion",
                                             "revisionVersion",
                                             "HQ",
                                             "Type",
                                             "PreDelay",
                                             "Diffuse",
                                             "Time",
                                             "Mod",
                                             "Tone",
                                             "Param1",
                                             "Param2",
                                             "Mix",
                                             "Active",
                                             "Freeze",
                                             "Limit",
                                             "newCurrentWidth",
                                             "newCurrentHeight"};
    EXPECT_EQ(attributeNames(*xml), expected);
    EXPECT_EQ(xml->getStringAttribute("Type"), "3");
    EXPECT_EQ(xml->getStringAttribute("majorVersion"), "1");
    EXPECT_EQ(xml->getStringAttribute("minorVersion"), "5");
    EXPECT_EQ(xml->getStringAttribute("revisionVersion"), "1");
    EXPECT_EQ(xml->getStringAttribute("Mix"), "0.5");
    EXPECT_EQ(xml->getIntAttribute("newCurrentWidth"), 777);
    EXPECT_EQ(xml->getIntAttribute("newCurrentHeight"), 555);
}

// Older states store Type differently. Versions 1.0 and 1.1 read it as a normalised value on one
// list (0.5 gives Springy, 1 gives 9). Version 1.2 uses another list (0.5 gives Glass, 1 gives
// RoomB). Version 1.3, 1.5 and no version read it as an integer index, so 0.5 gives Room.
TEST(State, OldStatesReadTypeByTheirVersion)
{
    struct Case
    {
        const char* versionAndType;
        int algorithm;
    };
    const Case cases[] = {
        {"majorVersion=\"1\" minorVersion=\"1\" revisionVersion=\"0\" Type=\"0.5\"", kSpringy},
        {"majorVersion=\"1\" minorVersion=\"0\" Type=\"0.5\"", kSpringy},
        {"majorVersion=\"1\" minorVersion=\"2\" Type=\"0.5\"", kGlass},
        {"majorVersion=\"1\" minorVersion=\"1\" Type=\"1\"", 9},
        {"majorVersion=\"1\" minorVersion=\"2\" Type=\"1\"", kRoomB},
        {"majorVersion=\"1\" minorVersion=\"1\"", kRoom}, // missing: Type's default
        {"Type=\"0.5\"", kRoom},                          // no version: read as an integer
        {"majorVersion=\"1\" minorVersion=\"3\" Type=\"0.5\"", kRoom},
        {"majorVersion=\"1\" minorVersion=\"5\" Type=\"3\"", kPlate2},
        {"majorVersion=\"1\" minorVersion=\"5\" Type=\"50\"", kRoomB}, // capped at the last
        {"majorVersion=\"1\" minorVersion=\"5\"", kRoom},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.versionAndType);
        auto processor = makePreparedProcessor();
        // Type is set to 6 first, so a restore that skipped Type would show up. A missing Type
        // must give the default, Room, and not leave 6.
        setPlain(*processor, kType, 6.0f);
        restore(*processor, stateBlob(juce::String("<Kelvane_Preset ") + c.versionAndType + "/>"));
        EXPECT_EQ(processor->getCurrentAlgorithm(), c.algorithm);
    }
}

TEST(State, MissingAttributesGiveDefaultsAndLocksKeepValues)
{
    auto processor = makePreparedProcessor();
    setValues(*processor, kDistinctValues);
    processor->parameterLocks[kDiffuse] = true;
    processor->parameterLocks[kType] = true;

    restore(*processor, stateBlob("<Kelvane_Preset majorVersion=\"1\" minorVersion=\"5\" Type=\"2\" "
                                  "Diffuse=\"0.9\" Time=\"0.1\"/>"));

    // A lock on Type does not stop it being restored, whereas the lock on Diffuse keeps the value
    // set before the restore.
    EXPECT_EQ(processor->getCurrentAlgorithm(), kPlate1) << "a locked Type is still restored";
    EXPECT_EQ(processor->getParameter(kDiffuse).getValue(), kDistinctValues[kDiffuse]);
    EXPECT_FLOAT_EQ(processor->getParameter(kTime).getValue(), 0.1f);
    EXPECT_FLOAT_EQ(processor->getParameter(kMix).getValue(), 0.5f);  // missing: default 50 %
    EXPECT_FLOAT_EQ(processor->getParameter(kTone).getValue(), 1.0f); // missing: 16000 Hz
    // A state without presetName clears the name instead of keeping the old one.
    EXPECT_EQ(processor->presetName, "");

    // A locked parameter keeps its value even against an empty Kelvane_Preset element, which would
    // otherwise reset everything to defaults. A plain Mix of 20 reads back as 0.2 normalised.
    processor->parameterLocks[kMix] = true;
    setPlain(*processor, kMix, 20.0f);
    restore(*processor, stateBlob("<Kelvane_Preset/>"));
    EXPECT_FLOAT_EQ(processor->getParameter(kMix).getValue(), 0.2f);
}

TEST(State, ValuesOutsideTheRangeAreClampedAndNonNumbersGiveTheDefault)
{
    struct Case
    {
        const char* text;
        float mix;
    };
    // Finite numbers are clamped to 0..1: 1e30 gives 1 and -3 gives 0. Non-finite results (nan,
    // inf, -inf, and 1e999, which overflows) give Mix's default of 0.5. Text with no number, "abc"
    // or empty, reads as 0.
    const Case cases[] = {
        {"1e30", 1.0f}, {"-3", 0.0f},    {"1.5", 1.0f}, {"nan", 0.5f}, {"inf", 0.5f},
        {"-inf", 0.5f}, {"1e999", 0.5f}, {"abc", 0.0f}, {"", 0.0f},    {"0.25", 0.25f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        auto processor = makePreparedProcessor();
        restore(*processor, stateBlob(juce::String("<Kelvane_Preset Mix=\"") + c.text + "\"/>"));
        EXPECT_EQ(processor->getParameter(kMix).getValue(), c.mix);
    }

    struct TypeCase
    {
        const char* attributes;
        int algorithm;
    };
    // Integer Types clamp to the list: huge or INT_MAX values give the last entry, RoomB, and
    // negative values give Room. A leading space is accepted, so " 4" gives Springy. Version 1.1
    // clamps 1e300 to 9, and nan under 1.2 gives the default. Out-of-range version numbers fall
    // back to the integer reading, so 7 gives Shimmer.
    const TypeCase typeCases[] = {
        {"Type=\"99999999999999999999\"", kRoomB},
        {"Type=\"-2147483648\"", kRoom},
        {"Type=\"2147483647\"", kRoomB},
        {"Type=\"-1\"", kRoom},
        {"Type=\" 4\"", kSpringy},
        {"majorVersion=\"1\" minorVersion=\"1\" Type=\"1e300\"", 9},
        {"majorVersion=\"1\" minorVersion=\"2\" Type=\"nan\"", kRoom},
        {"majorVersion=\"-2147483648\" minorVersion=\"99999999999\" Type=\"7\"", kShimmer},
    };
    for (const auto& c : typeCases)
    {
        SCOPED_TRACE(c.attributes);
        auto processor = makePreparedProcessor();
        restore(*processor, stateBlob(juce::String("<Kelvane_Preset ") + c.attributes + "/>"));
        EXPECT_EQ(processor->getCurrentAlgorithm(), c.algorithm);
        const float type = processor->getParameter(kType).getValue();
        // Whatever the text, the stored normalised Type must stay within 0..0.1.
        EXPECT_TRUE(type >= 0.0f && type <= 0.1f) << type;
    }
}

TEST(State, EditorSizeOnlyFromAHostRestoreWithinTheWindow)
{
    const auto sized = stateBlob("<Kelvane_Preset newCurrentWidth=\"900\" newCurrentHeight=\"620\"/>");
    const auto xml = juce::parseXML("<Kelvane_Preset newCurrentWidth=\"900\" newCurrentHeight=\"620\"/>");

    auto processor = makePreparedProcessor();
    restore(*processor, sized);
    EXPECT_EQ(processor->currentWidth, 900);
    EXPECT_EQ(processor->currentHeight, 620);

    // A preset loaded long after the host's restore: the window has passed.
    processor->currentWidth = 650;
    processor->currentHeight = 448;
    // Calling restoreStateXml directly with lastSetStateTime a second back stands for a preset
    // loaded well after the host's restore, so the saved size is ignored.
    processor->lastSetStateTime = juce::Time::getMillisecondCounter() - 1000;
    processor->restoreStateXml(*xml);
    EXPECT_EQ(processor->currentWidth, 650);
    EXPECT_EQ(processor->currentHeight, 448);

    // 200 ms after the host's restore is still outside the window.
    processor->lastSetStateTime = juce::Time::getMillisecondCounter() - 200;
    processor->restoreStateXml(*xml);
    EXPECT_EQ(processor->currentWidth, 650);

    // Even inside the window, a preset file being loaded never resizes the editor.
    processor->lastSetStateTime = juce::Time::getMillisecondCounter();
    processor->presetFileInProgress = true;
    processor->restoreStateXml(*xml);
    processor->presetFileInProgress = false;
    EXPECT_EQ(processor->currentWidth, 650);

    // A width of 0 and a height of -5 are both rejected, so the current size stays.
    restore(*processor, stateBlob("<Kelvane_Preset newCurrentWidth=\"0\" newCurrentHeight=\"-5\"/>"));
    EXPECT_EQ(processor->currentWidth, 650);
    EXPECT_EQ(processor->currentHeight, 448);

    // Width and height are taken one by one: a lone width is applied and the missing height keeps
    // 448.
    restore(*processor, stateBlob("<Kelvane_Preset newCurrentWidth=\"1000\"/>"));
    EXPECT_EQ(processor->currentWidth, 1000);
    EXPECT_EQ(processor->currentHeight, 448);
}

TEST(State, SizeInEveryHostStateNeverInAPreset)
{
    {
        // The processor has never been prepared, yet its state must still carry the editor size.
        KelvaneAudioProcessor processor; // never prepared
        EXPECT_TRUE(stateOf(processor)->hasAttribute("newCurrentWidth"));

        // Restored before the first prepare, after it, or never: the host's state carries the size.
        restore(processor, stateBlob("<Kelvane_Preset Mix=\"0.3\" newCurrentWidth=\"900\"/>"));
        EXPECT_EQ(stateOf(processor)->getIntAttribute("newCurrentWidth"), 900);

        processor.setPlayConfigDetails(2, 2, 48000.0, 256);
        processor.prepareToPlay(48000.0, 256);
        // The size restored before prepareToPlay must survive preparation.
        EXPECT_EQ(stateOf(processor)->getIntAttribute("newCurrentWidth"), 900);
        EXPECT_FLOAT_EQ(processor.getParameter(kMix).getValue(), 0.3f);

        // A host state without a size leaves the size from the earlier restore in place.
        restore(processor, stateBlob("<Kelvane_Preset Mix=\"0.4\"/>"));
        EXPECT_TRUE(stateOf(processor)->hasAttribute("newCurrentWidth"));
    }

    auto processor = makePreparedProcessor();
    // While a preset file is being written, the state leaves out both size attributes, so presets
    // never carry an editor size.
    processor->presetFileInProgress = true;
    const auto xml = stateOf(*processor);
    EXPECT_FALSE(xml->hasAttribute("newCurrentWidth"));
    EXPECT_FALSE(xml->hasAttribute("newCurrentHeight"));
}

TEST(State, SavedAgainAfterARestoreTheSameBytes)
{
    // With and without the initial preset, restored into an instance before or after its first prepare.
    for (const bool initialPreset : {false, true})
    {
        // The loop runs with and without a hand-written init preset on disk whose values differ
        // from the saved ones. A restored state must come back unchanged either way.
        ScopedSettingsRoot root;
        if (initialPreset)
            writePreset(root.presetsFolder().getChildFile("00 Init/00 - INIT.aup"),
                        "presetName=\"00 - INIT\" majorVersion=\"1\" minorVersion=\"5\" "
                        "revisionVersion=\"1\" Type=\"0\" Mix=\"0.5\"");
        auto source = makePreparedProcessor();
        setValues(*source, kDistinctValues);
        source->currentWidth = 812;
        source->currentHeight = 560;
        runSilentBlock(*source); // the switch to Shimmer turns Freeze off: on again
        source->getParameter(kFreeze).setValueNotifyingHost(1.0f);
        runSilentBlock(*source);
        juce::MemoryBlock saved;
        source->getStateInformation(saved);

        for (const bool beforePrepare : {false, true})
        {
            SCOPED_TRACE(juce::String(initialPreset ? "initial preset, " : "no initial preset, ") +
                         (beforePrepare ? "restored before the first prepare" : "restored after it"));
            auto target = beforePrepare ? restoredThenPrepared(saved) : makePreparedProcessor();
            if (!beforePrepare)
                restore(*target, saved);
            // A few blocks are processed before the second save, so the comparison also covers
            // anything processing changes in the restored state.
            for (int b = 0; b < 4; ++b)
                runSilentBlock(*target);

            juce::MemoryBlock again;
            target->getStateInformation(again);
            // On a mismatch, both states are printed as single-line XML.
            EXPECT_EQ(again, saved) << xmlText(again) << "\n" << xmlText(saved);
            EXPECT_EQ(target->getParameter(kFreeze).getValue(), 1.0f);
        }
    }
}

TEST(State, AnotherTagChangesNothing)
{
    // This processor is unprepared. A state with a different root tag must leave every value, and
    // the name, untouched.
    KelvaneAudioProcessor processor;
    setPlain(processor, kMix, 20.0f);
    processor.presetName = "Kept";

    restore(processor, stateBlob("<Other_Preset Mix=\"0.9\" presetName=\"x\"/>"));
    EXPECT_FLOAT_EQ(processor.getParameter(kMix).getValue(), 0.2f);
    EXPECT_EQ(processor.presetName, "Kept");
}

TEST(State, RestoredFreezeHoldsWhereAPlainTypeChangeTurnsItOff)
{
    // A frozen Hall, fully wet: while it holds, loud input is never heard, as nothing enters the loop.
    auto source = makePreparedProcessor();
    selectAlgorithm(*source, kHall);
    source->getParameter(kMix).setValueNotifyingHost(1.0f);
    source->getParameter(kFreeze).setValueNotifyingHost(1.0f);
    runSilentBlock(*source);
    juce::MemoryBlock blob;
    source->getStateInformation(blob);
    ScratchFolder folder;
    const auto presetFile = folder / "Frozen Hall.aup";
    ASSERT_TRUE(source->savePresetFile(presetFile));

    // The random generator uses a fixed seed, so each call feeds identical noise: 20 stereo blocks
    // of 512 samples, processed in place. The energy is the sum of the squared output.
    const auto noiseEnergy = [](KelvaneAudioProcessor& processor)
    {
        juce::Random random(7);
        juce::MidiBuffer midi;
        double energy = 0.0;
        for (int b = 0; b < 20; ++b)
        {
            juce::AudioBuffer<float> buffer(2, 512);
            for (int ch = 0; ch < 2; ++ch)
                for (int n = 0; n < 512; ++n)
                    buffer.setSample(ch, n, random.nextFloat() - 0.5f);
            processor.processBlock(buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int n = 0; n < 512; ++n)
                    energy += static_cast<double>(buffer.getSample(ch, n)) *
                              static_cast<double>(buffer.getSample(ch, n));
        }
        return energy;
    };

    enum class Way
    {
        hostState,
        hostStateBeforePrepare,
        presetLoad,
        presetLoadWhilePlaying // the editor's preset bar while the host's audio thread runs blocks
    };
    for (const auto way :
         {Way::hostState, Way::hostStateBeforePrepare, Way::presetLoad, Way::presetLoadWhilePlaying})
    {
        SCOPED_TRACE(static_cast<int>(way));
        std::unique_ptr<KelvaneAudioProcessor> target;
        if (way == Way::hostStateBeforePrepare)
            target = restoredThenPrepared(blob);
        else
        {
            target = makePreparedProcessor();
            // Starting on Room means each restore or load has to switch to Hall, and a plain Type
            // change turns Freeze off. The restored Freeze has to survive that switch.
            selectAlgorithm(*target, kRoom);
            if (way == Way::hostState)
                restore(*target, blob);
            else if (way == Way::presetLoad)
                ASSERT_TRUE(target->loadPresetFile(presetFile));
            else
            {
                std::atomic<bool> running{true};
                std::atomic<int> blocks{0};
                std::thread audio(
                    [&]
                    {
                        while (running.load())
                        {
                            runSilentBlock(*target, 64);
                            blocks.fetch_add(1);
                        }
                    });
                // Five blocks must run before the load and five after it, so the preset load
                // overlaps real processing on the other thread.
                while (blocks.load() < 5)
                    std::this_thread::yield();
                const bool loaded = target->loadPresetFile(presetFile);
                const int until = blocks.load() + 5;
                while (blocks.load() < until)
                    std::this_thread::yield();
                // The audio thread is stopped and joined before ASSERT_TRUE. An early return with
                // a joinable std::thread would call std::terminate.
                running.store(false);
                audio.join();
                ASSERT_TRUE(loaded);
            }
        }
        // The freeze fades the input out over a millisecond or so: let it settle on silence.
        for (int b = 0; b < 10; ++b)
            runSilentBlock(*target, 512);

        auto& freeze = target->getParameter(kFreeze);
        EXPECT_EQ(target->getCurrentAlgorithm(), kHall);
        EXPECT_EQ(freeze.getValue(), 1.0f);
        // Param1 shows "6 dB" at full scale under Hall, so it is re-ranged for the restored
        // algorithm even though Freeze is carried over.
        EXPECT_EQ(target->getParameter(kParam1).getText(1.0f, 0), "6 dB"); // re-ranged all the same
        EXPECT_LT(noiseEnergy(*target), 1e-6);
        EXPECT_EQ(freeze.getValue(), 1.0f);

        // The user picks another algorithm: that one starts unfrozen and hears its input.
        selectAlgorithm(*target, kPlate1);
        EXPECT_EQ(freeze.getValue(), 0.0f);
        EXPECT_GT(noiseEnergy(*target), 1.0);
    }
}
