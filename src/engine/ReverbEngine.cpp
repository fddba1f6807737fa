#include "engine/ReverbEngine.h"

#include "core/KX_NewFloatParameter.h"
#include "engine/networks/NetworkFactory.h"

#include <algorithm>
#include <cmath>

namespace tessmark
{

ReverbEngine::ReverbEngine()
{
    for (int i = 0; i < kNumAlgorithms; ++i)
        networks[static_cast<size_t>(i)] = createNetwork(i);
}

ReverbEngine::~ReverbEngine() = default;

int ReverbEngine::selectedAlgorithm() const
{
    return params[kType] != nullptr ? params[kType]->getRoundedPlainValue() : 0;
}

void ReverbEngine::prepare(double rate)
{
    for (auto& network : networks)
        network->prepare(rate);
    inputDiffuser.prepare(rate);
}

void ReverbEngine::reset()
{
    for (auto& network : networks)
        network->reset();
    inputDiffuser.clear();
}

void ReverbEngine::mapParameters()
{
    const auto normalised = [this](int index) { return params[static_cast<size_t>(index)]->getValue(); };
    const auto plain = [this](int index) { return params[static_cast<size_t>(index)]->getPlainValue(); };

    values.preDelay = normalised(kPreDelay);
    values.diffuse = normalised(kDiffuse);
    values.time = normalised(kTime);
    values.mod = normalised(kMod);
    values.tone = normalised(kTone);
    values.param1 = normalised(kParam1);
    values.param2 = normalised(kParam2);
    values.mix = normalised(kMix);

    // Read once: a restore on another thread may move Type meanwhile, and the switch must go to the
    // algorithm it compared.
    const int algorithm = selectedAlgorithm();
    setAlgorithm(algorithm);

    const auto& time = *params[kTime];
    values.decayMs = (algorithm == kGlass ? time.timeRangeB : time.timeRangeA)
                         .convertFrom0to1(juce::jlimit(0.0f, 1.0f, values.time));
    values.toneHz = plain(kTone);

    switch (algorithm)
    {
    case kHall:
    case kPlate1:
    case kPlate2:
    case kGlass:
        values.p1Plain = plain(kParam1);
        break;
    case kShimmer:
        values.p1Semitones = static_cast<float>(static_cast<int>(plain(kParam1)));
        break;
    case kBode:
        values.p1ShiftHz = std::abs(values.param1 * kShiftMaxHz);
        break;
    default:
        break;
    }

    if (algorithm == kShimmer)
        values.p2Semitones = static_cast<float>(static_cast<int>(plain(kParam2)));
    else
        values.p2Plain = plain(kParam2);

    setFreeze(normalised(kFreeze) != 0.0f);

    displayDecayMs.store(values.decayMs, std::memory_order_relaxed);
    displayTime.store(values.time, std::memory_order_relaxed);
}

void ReverbEngine::setAlgorithm(int index)
{
    if (index == algorithmIndex)
        return;

    // A network that was left with a tail resumes it; only Springy clears its lines here.
    if (index >= 0 && index < kNumAlgorithms)
        networks[static_cast<size_t>(index)]->onSelected();

    // A user or automation switching algorithms starts unfrozen; a restored state keeps what it stored.
    // The first selection after construction is no switch: Freeze stays as the host, a restored state or
    // the initial preset left it. Turning it off there would be announced to a VST3 host only after the
    // next block, and that late echo would undo whatever was set in between.
    const bool restored = restoredAlgorithm.exchange(-1, std::memory_order_acq_rel) == index;
    if (algorithmIndex >= 0 && !restored)
        params[kFreeze]->setValueNotifyingHost(0.0f);
    params[kParam1]->applyAlgorithmRange(index);
    params[kParam2]->applyAlgorithmRange(index);
    algorithmIndex = index;
}

void ReverbEngine::setFreeze(bool on)
{
    const int algorithm = selectedAlgorithm();
    if (algorithm >= 0 && algorithm < kNumAlgorithms)
        networks[static_cast<size_t>(algorithm)]->setFreeze(on);
}

void ReverbEngine::updateCoefficients()
{
    const int algorithm = selectedAlgorithm();
    if (algorithm >= 0 && algorithm < kNumAlgorithms)
        networks[static_cast<size_t>(algorithm)]->updateCoefficients(values);
}

void ReverbEngine::process(float* left, float* right, int numSamples)
{
    const int algorithm = selectedAlgorithm();
    if (algorithm < 0 || algorithm >= kNumAlgorithms)
        return;

    auto& network = *networks[static_cast<size_t>(algorithm)];
    for (int start = 0; start < numSamples; start += kMaxNetworkBlock)
        network.process(left + start, right + start, std::min(kMaxNetworkBlock, numSamples - start));
}

} // namespace tessmark
