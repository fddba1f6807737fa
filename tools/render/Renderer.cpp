/*
 * OfflineReverb owns one processor, resets it to its defaults and prepares it with a mono or
 * stereo input and a stereo output. Every configuration step ends with one block of silence so the
 * engine takes up the change before the next step reads parameter texts. render first settles the
 * engine and then feeds the input block by block. It keeps feeding silence for a fixed tail or
 * until an automatic tail goes quiet or hits its cap. Finally it trims the latency from the front
 * and, for an automatic tail, the quiet end.
 */
#include "Renderer.h"

#include "ParameterAssignment.h"
#include "core/KelvaneAudioProcessor.h"
#include "core/SafeXml.h"

#include <cmath>
#include <vector>

namespace tessmark::render
{
namespace
{
/** An automatic tail ends once the output has stayed below the threshold this long. */
constexpr double kQuietHoldSeconds = 0.5;
/** Long enough for the glides of Pre Delay and Mix to arrive. */
constexpr double kSettleSeconds = 1.0;
/** Above this a state file is not worth reading. */
constexpr juce::int64 kMaxStateBytes = 1 << 20;
} // namespace

OfflineReverb::OfflineReverb(double sampleRate, bool monoInput)
    : rate(sampleRate), mono(monoInput), processor(std::make_unique<KelvaneAudioProcessor>())
{
    // The constructor applies the user's INIT preset; a render starts from the defaults instead, so the
    // same command line gives the same result on every machine.
    for (auto* parameter : processor->getParameterObjects())
        parameter->setValueNotifyingHost(parameter->getDefaultValue());

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(mono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add(juce::AudioChannelSet::stereo());
    if (!processor->setBusesLayout(layout))
        throw runtimeError("the processor refused the input layout");
    processor->setRateAndBufferSizeDetails(rate, kBlockSize);
    processor->prepareToPlay(rate, kBlockSize);
    block.setSize(2, kBlockSize);
    // One silent block lets the engine take up the defaults set above.
    processSilence(kBlockSize);
}

OfflineReverb::~OfflineReverb()
{
    processor->releaseResources();
}

void OfflineReverb::processSilence(int numSamples)
{
    // Restores the full block length after render may have shrunk it for a short last block,
    // reusing the allocation.
    block.setSize(2, kBlockSize, false, false, true);
    // Rounds up to whole blocks: 44100 samples at 512 gives 87 blocks, or 44544 samples; zero or
    // negative gives none.
    for (int done = 0; done < numSamples; done += kBlockSize)
    {
        block.clear();
        processor->processBlock(block, midi);
    }
}

void OfflineReverb::loadState(const juce::File& blobFile)
{
    if (!blobFile.existsAsFile())
        throw runtimeError("cannot read the state file " + blobFile.getFullPathName() + ": no such file");
    // The size is checked before the file is read into memory.
    if (blobFile.getSize() > kMaxStateBytes)
        throw runtimeError(blobFile.getFullPathName() + " is too large to be a Kelvane state");
    juce::MemoryBlock data;
    if (!blobFile.loadFileAsData(data))
        throw runtimeError("cannot read the state file " + blobFile.getFullPathName());
    // The parse only checks the root tag; the processor is then handed the raw bytes, not the
    // parsed element.
    const auto xml = safexml::parseBinary(data.getData(), static_cast<int>(data.getSize()));
    if (xml == nullptr || xml->getTagName() != KelvaneAudioProcessor::kStateTag)
        throw runtimeError(blobFile.getFullPathName() + " holds no Kelvane state");
    processor->setStateInformation(data.getData(), static_cast<int>(data.getSize()));
    processSilence(kBlockSize);
}

void OfflineReverb::loadPreset(const juce::File& presetFile)
{
    if (!presetFile.existsAsFile())
        throw runtimeError("cannot read the preset " + presetFile.getFullPathName() + ": no such file");
    if (!processor->loadPresetFile(presetFile))
        throw runtimeError(presetFile.getFullPathName() + " is not a readable Kelvane preset");
    processSilence(kBlockSize);
}

void OfflineReverb::setNormalised(int parameterIndex, float value)
{
    processor->getParameter(parameterIndex).setValueNotifyingHost(value);
    processSilence(kBlockSize);
}

void OfflineReverb::setAlgorithm(int algorithm)
{
    // Maps the algorithm number through the Type parameter's own range to the normalised value it
    // expects.
    setNormalised(kType,
                  processor->getParameter(kType).getRange().convertTo0to1(static_cast<float>(algorithm)));
}

void OfflineReverb::apply(const Assignment& assignment)
{
    const int index = findParameter(assignment.parameter);
    setNormalised(index, normalisedValueFor(*processor, index, assignment.value));
}

juce::MemoryBlock OfflineReverb::stateBlob()
{
    juce::MemoryBlock data;
    processor->getStateInformation(data);
    return data;
}

juce::String OfflineReverb::presetText(const juce::String& presetName)
{
    // As savePresetFile writes it, but into a pending file rather than straight to its target.
    processor->presetName = presetName;
    juce::XmlElement xml(KelvaneAudioProcessor::kStateTag);
    processor->presetFileInProgress = true;
    processor->writeStateXml(xml);
    processor->presetFileInProgress = false;
    return xml.toString(juce::XmlElement::TextFormat{});
}

void OfflineReverb::settle()
{
    // At 48000 Hz one second is 93.75 blocks, rounded up to 94. The resets afterwards empty the
    // delay lines so nothing from earlier steps reaches the render.
    processSilence(static_cast<int>(kSettleSeconds * rate));
    processor->getEngine().reset();
    processor->reset();
}

double OfflineReverb::estimatedTailSeconds() const
{
    // The Time text is the decay to -60 dB; -90 dB takes half as long again.
    const auto& time = processor->getParameter(kTime);
    // A text such as "2.5 s" gives 2.5 and any other unit is read as milliseconds. With a 20 ms
    // pre-delay, "2.5 s" gives 3.75 + 0.02 + 0.5 = 4.27 s.
    const auto text = time.getText(time.getValue(), 32);
    const double decay = text.getDoubleValue() * (text.endsWith(" s") ? 1.0 : 0.001);
    return 1.5 * decay + static_cast<double>(processor->getParameter(kPreDelay).getPlainValue()) / 1000.0 +
           kQuietHoldSeconds;
}

juce::AudioBuffer<float> OfflineReverb::makeImpulse() const
{
    // The channel count matches the input bus chosen in the constructor.
    juce::AudioBuffer<float> impulse(mono ? 1 : 2, 1);
    for (int ch = 0; ch < impulse.getNumChannels(); ++ch)
        impulse.setSample(ch, 0, 1.0f);
    return impulse;
}

Rendered OfflineReverb::render(const juce::AudioBuffer<float>& input, const TailSpec& tail,
                               double thresholdDb, const std::function<void(double)>& progress,
                               const std::atomic<bool>* cancel)
{
    settle();

    const int inputLength = input.getNumSamples();
    const int inputChannels = input.getNumChannels();
    // HQ delays the output by the oversampler's latency; it is cut from the front so the render lines up
    // with its input.
    const int latency = processor->getLatencySamples();
    const auto toSamples = [this](double seconds)
    { return static_cast<juce::int64>(std::llround(seconds * rate)); };
    // Positions count output samples, so the latency pushes the end of the input later.
    const juce::int64 inputEnd = inputLength + latency;
    const juce::int64 fixedEnd = inputEnd + toSamples(tail.seconds);
    const juce::int64 capEnd = inputEnd + toSamples(tail.capSeconds);
    const juce::int64 quietHold = toSamples(kQuietHoldSeconds);
    // A pre-delay holds the reverb back: output that is quiet that early is not yet the end of the tail.
    const juce::int64 minimumEnd =
        inputEnd +
        toSamples(static_cast<double>(processor->getParameter(kPreDelay).getPlainValue()) / 1000.0 +
                  kQuietHoldSeconds);
    // Only used to scale progress; the actual stopping points are end, minimumEnd and quietHold.
    const double expectedEnd =
        tail.automatic ? std::min(static_cast<double>(capEnd), inputEnd + estimatedTailSeconds() * rate)
                       : static_cast<double>(fixedEnd);
    // The -1000 dB floor means a threshold at or below it gives gain 0, so any nonzero sample
    // counts as loud; -90 dB gives about 3.2e-5.
    const float threshold = juce::Decibels::decibelsToGain(static_cast<float>(thresholdDb), -1000.0f);

    std::vector<float> out[2];
    // -1 means nothing loud yet. The max with inputEnd - 1 below measures quiet from the end of
    // the input when no loud sample came later.
    juce::int64 lastLoud = -1;
    bool capped = false;
    juce::int64 position = 0;
    for (;;)
    {
        if (cancel != nullptr && cancel->load())
            throw CliError("interrupted", kExitInterrupted);

        const juce::int64 end = tail.automatic ? capEnd : fixedEnd;
        if (position >= end)
        {
            // Reaching the end counts as capped only for an automatic tail; a fixed tail simply
            // ends there.
            capped = tail.automatic;
            break;
        }
        // Checked only at block boundaries. At 48000 Hz with lastLoud 100000 the loop stops at the
        // first boundary past 124000, once minimumEnd is also passed.
        if (tail.automatic && position >= minimumEnd &&
            position - std::max(lastLoud, inputEnd - 1) > quietHold)
            break;

        // The last block is shortened so the output never runs past end.
        const int n = static_cast<int>(std::min<juce::int64>(kBlockSize, end - position));
        block.setSize(2, n, false, false, true);
        block.clear();
        // Channels beyond two are ignored, and a mono input fills only channel 0 for the mono bus.
        // Once the input runs out, the cleared block feeds silence.
        for (int ch = 0; ch < std::min(inputChannels, 2); ++ch)
            if (position < inputLength)
                block.copyFrom(ch, 0, input, ch, static_cast<int>(position),
                               static_cast<int>(std::min<juce::int64>(n, inputLength - position)));
        processor->processBlock(block, midi);

        for (int ch = 0; ch < 2; ++ch)
        {
            const float* data = block.getReadPointer(ch);
            out[ch].insert(out[ch].end(), data, data + n);
            for (int i = 0; i < n; ++i)
                if (std::abs(data[i]) > threshold)
                    lastLoud = std::max(lastLoud, position + i);
        }
        position += n;
        if (progress)
            progress(std::min(0.99, static_cast<double>(position) / std::max(1.0, expectedEnd)));
    }

    juce::int64 length = static_cast<juce::int64>(out[0].size()) - latency;
    if (tail.automatic && !capped)
        length = std::max<juce::int64>(inputLength, lastLoud + 1 - latency);
    // Negative when less output was collected than the latency, for example an empty input with no
    // tail.
    length = std::max<juce::int64>(0, length);

    Rendered result;
    result.tailCapped = capped;
    result.audio.setSize(2, static_cast<int>(length));
    for (int ch = 0; ch < 2; ++ch)
        if (length > 0)
            result.audio.copyFrom(ch, 0, out[ch].data() + latency, static_cast<int>(length));
    if (progress)
        progress(1.0);
    return result;
}

} // namespace tessmark::render
