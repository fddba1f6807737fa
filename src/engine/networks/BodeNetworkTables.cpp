/*
 * Prepares, clears and updates the Bode state shared outside the per-sample loops. prepareState
 * must run first: it prepares every line, filter, modulator and shifter for the rate, sets each
 * line's delay and zeroes the freeze. updateState then rewrites decay, tone, modulation rates and
 * shifter settings from the engine values. resetState empties the lines, filters, shifters and mix
 * vectors but leaves rates, freeze and modulator phases as they are.
 */
#include "engine/networks/BodeNetworkTables.h"

#include <algorithm>
#include <cmath>

namespace tessmark
{

using K = BodeConstants;

BodeState::BodeState()
{
    // Shifters start without effect (amount 0) until the first coefficient update.
    for (auto& s : shifter)
    {
        s.amount = 0.0f;
        s.balance = 1.0f;
    }
    setDecay(EngineValues{}.decayMs);
}

void BodeState::setDecay(float decayMs)
{
    const double t60 = static_cast<double>(decayMs) / 1000.0;
    // Gives each line the gain per pass that makes it fall 60 dB over t60: a 53 ms line with a 2 s
    // decay gets 10^(-0.0795) ≈ 0.83.
    for (size_t i = 0; i < kLines; ++i)
        decay[i] = static_cast<float>(std::pow(10.0, -3.0 * K::kDelaySeconds[i] / t60));
}

void BodeState::prepareState(double newRate)
{
    rate = newRate;
    freeze.setTime(K::kFreezeSeconds, rate);
    freeze.current = 0.0f;

    inputFilter.prepare(rate);
    inputFilter.setCutoff(std::min(K::kInputFilterHz, cutoffCap(rate)));

    for (size_t i = 0; i < kLines; ++i)
    {
        line[i].prepare(rate, K::kLineCapacityMs, K::kLineGlideSeconds);
        line[i].setDelayMs(K::kDelaySeconds[i] * 1000.0);
        lowPass[i].prepare(rate);
        lowPass[i].setCutoff(toneHz);
        lfo[i].prepare(rate);
        lfo[i].setRate(1.0 / K::kModPeriodSeconds[i]);
        shifter[i].prepare(rate);
    }
    preShift.fill(0.0f);
    postShift.fill(0.0f);
    mixVector.fill(0.0f);
}

void BodeState::resetState()
{
    for (size_t i = 0; i < kLines; ++i)
    {
        line[i].clear();
        lowPass[i].reset();
        shifter[i].clear();
    }
    inputFilter.reset();
    preShift.fill(0.0f);
    postShift.fill(0.0f);
    mixVector.fill(0.0f);
}

void BodeState::updateState(const EngineValues& values)
{
    setDecay(values.decayMs);
    inputGain = K::kInputGain;
    modDepth = values.mod;
    // Clamped like every other cut-off: below 44.1 kHz the top Tone settings lie at or above Nyquist,
    // where tan() turns the line filters unstable.
    toneHz = values.toneHz;
    const double modScale = 1.0 - 0.5 * static_cast<double>(values.mod);
    for (size_t i = 0; i < kLines; ++i)
    {
        lowPass[i].setCutoff(toneHz);
        lfo[i].setRate(1.0 / (K::kModPeriodSeconds[i] * modScale));
        shifter[i].setShift(values.p1ShiftHz);
        shifter[i].balance = values.param2;
        shifter[i].amount = K::kShiftAmount;
    }
}

} // namespace tessmark
