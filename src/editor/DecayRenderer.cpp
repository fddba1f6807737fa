#include "editor/DecayRenderer.h"

#include "core/KelvaneAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace tessmark
{

DecaySettings DecaySettings::of(const KelvaneAudioProcessor& processor, double sampleRate)
{
    DecaySettings settings;
    for (int i = 0; i < kNumParameters; ++i)
        settings.values[static_cast<size_t>(i)] = processor.getParameter(i).getValue();
    settings.values[kMix] = 1.0f;
    settings.values[kActive] = 1.0f;
    settings.values[kFreeze] = 0.0f;
    settings.sampleRate = sampleRate;
    return settings;
}

DecayRenderer::DecayRenderer() = default;

DecayRenderer::~DecayRenderer()
{
    release();
}

void DecayRenderer::release()
{
    if (instance != nullptr)
        instance->releaseResources();
    instance.reset();
    preparedRate = 0.0;
    block = {};
    accumulator = {};
    impulseAge = -1;
}

void DecayRenderer::prepareFor(double sampleRate)
{
    if (instance != nullptr && sampleRate == preparedRate)
        return;
    release();
    instance = std::make_unique<KelvaneAudioProcessor>(KelvaneAudioProcessor::Unattached{});
    instance->setRateAndBufferSizeDetails(sampleRate, Limits::blockSize);
    instance->prepareToPlay(sampleRate, Limits::blockSize);
    block.setSize(2, Limits::blockSize);
    accumulator.prepare(sampleRate, Limits::maxSeconds);
    preparedRate = sampleRate;
}

void DecayRenderer::apply(const DecaySettings& settings)
{
    // The algorithm first: its switch re-ranges Param 1 and Param 2 and turns Freeze off, so the other
    // values are set after the path has taken it up, as the host's values would be.
    auto& type = instance->getParameter(kType);
    if (type.getValue() != settings.values[kType])
    {
        type.setValueNotifyingHost(settings.values[kType]);
        processSilence(1, {});
    }
    for (int i = 0; i < kNumParameters; ++i)
    {
        auto& parameter = instance->getParameter(i);
        if (i != kType && parameter.getValue() != settings.values[static_cast<size_t>(i)])
            parameter.setValueNotifyingHost(settings.values[static_cast<size_t>(i)]);
    }
    processSilence(1, {});
}

int64_t DecayRenderer::settleSamples(const DecaySettings&) const
{
    // An impulse still held in the pre-delay lines (a render abandoned or ended early) must leave them
    // before the networks are cleared, whichever delay the lines glide between.
    const double preDelaySeconds =
        static_cast<double>(std::max(lastPreDelayMs, instance->getParameter(kPreDelay).getPlainValue())) /
        1000.0;
    int64_t samples = static_cast<int64_t>(std::ceil(Limits::settleSeconds * preparedRate));
    if (impulseAge >= 0)
        samples += std::max<int64_t>(0, static_cast<int64_t>(std::ceil(preDelaySeconds * preparedRate)) -
                                            impulseAge);
    return samples;
}

bool DecayRenderer::processSilence(int64_t numSamples, const std::function<bool()>& shouldStop)
{
    for (int64_t done = 0; done < numSamples;)
    {
        if (shouldStop && shouldStop())
            return false;
        const int n = static_cast<int>(std::min<int64_t>(Limits::blockSize, numSamples - done));
        block.setSize(2, n, false, false, true);
        block.clear();
        instance->processBlock(block, midi);
        done += n;
        samplesProcessed += n;
        if (impulseAge >= 0)
            impulseAge += n;
    }
    return true;
}

std::optional<analysis::DecaySummary> DecayRenderer::render(const DecaySettings& settings,
                                                            const std::function<bool()>& shouldStop)
{
    samplesProcessed = 0;
    prepareFor(settings.sampleRate);
    apply(settings);

    // Glides and smoothers reach the new values, then the memories start from silence, as kelvane-render
    // measures a response.
    if (!processSilence(settleSamples(settings), shouldStop))
        return std::nullopt;
    instance->getEngine().reset();
    instance->reset();
    lastPreDelayMs = instance->getParameter(kPreDelay).getPlainValue();

    // HQ delays the output by the oversampler's latency; the response starts where the impulse went in.
    int64_t skip = instance->getLatencySamples();
    accumulator.restart();
    bool first = true;
    impulseAge = 0;
    while (accumulator.getDropDb() < Limits::stopDropDb && !accumulator.isFull())
    {
        if (shouldStop && shouldStop())
            return std::nullopt;
        block.setSize(2, Limits::blockSize, false, false, true);
        block.clear();
        if (first)
        {
            block.setSample(0, 0, 1.0f);
            block.setSample(1, 0, 1.0f);
            first = false;
        }
        instance->processBlock(block, midi);
        samplesProcessed += Limits::blockSize;
        impulseAge += Limits::blockSize;

        const int from = static_cast<int>(std::min<int64_t>(skip, Limits::blockSize));
        skip -= from;
        if (from < Limits::blockSize)
            accumulator.add(block.getReadPointer(0, from), block.getReadPointer(1, from),
                            static_cast<size_t>(Limits::blockSize - from));
    }
    // Beyond the lines' capacity the impulse is overwritten by the silence that followed it.
    if (impulseAge > static_cast<int64_t>(Limits::preDelayCapacitySeconds * preparedRate))
        impulseAge = -1;
    return accumulator.summarise();
}

} // namespace tessmark
