#include "engine/networks/HallNetwork.h"

#include "dsp/FastMath.h"

#include <algorithm>
#include <cmath>

namespace tessmark
{

using HC = HallConstants;

void HallNetwork::BranchAllpass::prepare(int capacitySamples, double fs)
{
    capacity = capacitySamples > 0 ? capacitySamples : 1;
    buffer.assign(static_cast<size_t>(capacity), 0.0f);
    writeIndex = 0;
    glide.setTime(HC::glideSeconds, fs);
    glide.target = 0.1f;
}

void HallNetwork::BranchAllpass::clear()
{
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
}

HallNetwork::HallNetwork()
{
    oscA.shape = KX_QuadratureOsc::rand;
    oscB.shape = KX_QuadratureOsc::rand;
    oscC.shape = KX_QuadratureOsc::randSmooth;
}

void HallNetwork::prepare(double sampleRate)
{
    rate = sampleRate;
    const double cap = cutoffCap(rate);

    for (size_t j = 0; j < inputAllpasses.size(); ++j)
        inputAllpasses[j].prepare(msToSamples(HC::inputAllpassMs[j], rate)); // memory exactly the delay

    for (size_t i = 0; i < branches.size(); ++i)
    {
        auto& b = branches[i];
        b.ap1.prepare(msToSamples(HC::branchAllpassCapacityMs, rate), rate);
        b.ap2.prepare(msToSamples(HC::branchAllpassCapacityMs, rate), rate);
        b.ap1.baseSamples = msToSamples(HC::ap1Ms[i], rate);
        b.ap2.baseSamples = msToSamples(HC::ap2Ms[i], rate);
        b.lp1.prepare(rate);
        b.lp1.setCutoffUnclamped(std::min(HC::preparedToneHz, cap));
        b.lp2.prepare(rate);
        b.lp2.setCutoffUnclamped(std::min(HC::bandLowHz, cap));
        b.line.prepare(rate, HC::lineCapacityMs, HC::glideSeconds);
        b.line.setDelayMs(static_cast<double>(HC::lineMs[i]));
    }
    previousOutput = 0.0f;

    inputFilter.prepare(rate);
    inputFilter.setCutoffUnclamped(std::min(HC::preparedInputFilterHz, cap));

    oscA.prepare(rate);
    oscB.prepare(rate);
    oscC.prepare(rate);
    oscA.setRate(0.5);
    oscB.setRate(0.25);
    oscC.setRate(HC::smoothRandomHz);

    eqL.setup(Biquad::peak, HC::eqHz / rate, HC::eqQ, 0.0);
    eqR.setup(Biquad::peak, HC::eqHz / rate, HC::eqQ, 0.0);
    eqL.reset();
    eqR.reset();

    freeze.setTime(0.001, rate);
    freeze.reset(0.0f);
}

void HallNetwork::reset()
{
    for (auto& ap : inputAllpasses)
        ap.clear();
    for (auto& b : branches)
    {
        b.ap1.clear();
        b.ap2.clear();
        b.line.clear();
        b.line.lastInput = 0.0f;
        b.line.lastOutput = 0.0f;
    }
    previousOutput = 0.0f;
}

void HallNetwork::setToneAndModulation(float toneHz, float modNormalised)
{
    for (auto& b : branches)
        b.lp1.setCutoff(static_cast<double>(toneHz));
    oscA.setRate(0.5 + 1.5 * static_cast<double>(modNormalised));
    oscB.setRate(0.25 + 0.75 * static_cast<double>(modNormalised));
    modDepth = modNormalised;
}

void HallNetwork::updateCoefficients(const EngineValues& values)
{
    setToneAndModulation(values.toneHz, values.mod);
    inputGain = HC::runningInputGain;
    const auto p1 = static_cast<double>(values.p1Plain);
    eqL.setup(Biquad::peak, HC::eqHz / rate, HC::eqQ, p1);
    eqR.setup(Biquad::peak, HC::eqHz / rate, HC::eqQ, p1);
    inputFilter.setCutoff(static_cast<double>(values.p2Plain));
    storedLoopGain = values.time;
}

void HallNetwork::process(float* left, float* right, int n)
{
    processWithLoopGain(left, right, n, storedLoopGain);
}

namespace
{
// The input stage runs this many samples ahead of the ring.
constexpr int kChunk = 64;

/** The interpolated read of a glide delay at delay d (above its pass-through threshold). */
float readLine(const GlideDelay& line, float d)
{
    const int capacity = line.capacity;
    const float p = wrapPosition(static_cast<float>(line.writeIndex) - d, static_cast<float>(capacity));
    const int m = static_cast<int>(p);
    const float f = p - static_cast<float>(m);
    const int m0 = m >= capacity ? m - capacity : m; // m is at most capacity
    const int m1 = m == 0 ? capacity - 1 : m - 1;
    return f * line.buffer[static_cast<size_t>(m0)] + (1.0f - f) * line.buffer[static_cast<size_t>(m1)];
}

/** The write half of GlideDelay::process with feedback 0, after a read that returned y. */
void writeLine(GlideDelay& line, float x, float y)
{
    const float xq = quantiseInput(x);
    line.lastInput = xq;
    line.lastOutput = y;
    const int w = line.writeIndex >= line.capacity ? line.writeIndex - line.capacity : line.writeIndex;
    line.buffer[static_cast<size_t>(w)] = 0.0f * y + xq;
    line.writeIndex = w + 1;
    line.writeIndexF = static_cast<float>(line.writeIndex);
}

} // namespace

void HallNetwork::processWithLoopGain(float* left, float* right, int n, float loopGain)
{
    const double msToSamplesHalf = rate * 0.5 * 0.001; // the allpass wander: up to +-0.5 ms
    const auto lineScale = rate * 0.001;

    // The branch filters step as four lanes for the block.
    SatOnePole* const lp1Filters[4] = {&branches[0].lp1, &branches[1].lp1, &branches[2].lp1,
                                       &branches[3].lp1};
    SatOnePole* const lp2Filters[4] = {&branches[0].lp2, &branches[1].lp2, &branches[2].lp2,
                                       &branches[3].lp2};
    SatOnePoleLanes4 lp1, lp2;
    lp1.load(lp1Filters);
    lp2.load(lp2Filters);

    for (int start = 0; start < n; start += kChunk)
    {
        const int count = std::min(kChunk, n - start);
        float* l = left + start;
        float* r = right + start;

        // Input high-pass and diffuser over the chunk.
        alignas(16) float frzs[kChunk], ins[kChunk];
        for (int s = 0; s < count; ++s)
            ins[s] = l[s] + r[s];
        int done = 0;
        for (; done + 4 <= count; done += 4)
            libraryTanh4(ins + done, ins + done);
        for (; done < count; ++done)
            ins[done] = libraryTanh(ins[done]);
        for (int s = 0; s < count; ++s)
        {
            const float frz = freeze.step();
            const float sum = l[s] + r[s];
            const float lp = satOnePoleLibraryStep(inputFilter, ins[s]);
            frzs[s] = frz;
            ins[s] = (1.0f - frz) * inputGain * (sum - lp);
        }
        for (auto& ap : inputAllpasses)
            for (int s = 0; s < count; ++s)
                ins[s] = ap.process(ins[s], HC::inputAllpassGain);

        for (int s = 0; s < count; ++s)
        {
            const float in = ins[s];
            oscA.advanceRandomHold();
            oscB.advanceRandomHold();
            const double a = oscA.value;
            const double bShifted = oscB.heldUnipolar * 0.25 - 0.125;
            const double wanderA = a * msToSamplesHalf * static_cast<double>(modDepth);
            const double wanderB = bShifted * msToSamplesHalf * static_cast<double>(modDepth);
            const float g = frzs[s] != 0.0f ? 1.0f : loopGain;

            // Line delays first: the smoothed random runs once per branch, four steps per sample.
            alignas(16) float d[HC::kBranches];
            bool allDelayed = true;
            for (size_t i = 0; i < branches.size(); ++i)
            {
                auto& line = branches[i].line;
                oscC.advanceShape(KX_QuadratureOsc::randSmooth);
                const auto c = static_cast<float>(oscC.value);
                line.glide.target = static_cast<float>(
                    static_cast<double>(guard(c * HC::lineModMs * modDepth) + HC::lineMs[i]) * lineScale);
                d[i] = guard(line.glide.step());
                allDelayed = allDelayed && d[i] > 0.0001f;
            }

            alignas(16) float o[HC::kBranches], y2[HC::kBranches], h1[HC::kBranches], h2[HC::kBranches];
            if (allDelayed)
            {
                // Every branch output is an old sample: read them all, then run the branches side by side.
                for (size_t i = 0; i < branches.size(); ++i)
                    o[i] = readLine(branches[i].line, d[i]);
                for (size_t i = 0; i < branches.size(); ++i)
                {
                    auto& b = branches[i];
                    const float previous = i == 0 ? previousOutput : o[i - 1];
                    const auto t1 = static_cast<float>(
                        static_cast<int>(static_cast<double>(b.ap1.baseSamples) + wanderA));
                    const float y1 = b.ap1.process(t1, g * previous + in, HC::branchAllpassGain);
                    const auto t2 = static_cast<float>(
                        static_cast<int>(static_cast<double>(b.ap2.baseSamples) + wanderB));
                    y2[i] = b.ap2.process(t2, y1, HC::branchAllpassGain);
                }
                lp1.processTanh(y2, h1);
                lp2.processTanh(h1, h2);
                for (size_t i = 0; i < branches.size(); ++i)
                    writeLine(branches[i].line, h1[i] - h2[i], o[i]);
            }
            else
            {
                // A line at no delay passes its own input through: one branch after the other.
                for (size_t i = 0; i < branches.size(); ++i)
                {
                    auto& b = branches[i];
                    const float previous = i == 0 ? previousOutput : o[i - 1];
                    const auto t1 = static_cast<float>(
                        static_cast<int>(static_cast<double>(b.ap1.baseSamples) + wanderA));
                    const float y1 = b.ap1.process(t1, g * previous + in, HC::branchAllpassGain);
                    const auto t2 = static_cast<float>(
                        static_cast<int>(static_cast<double>(b.ap2.baseSamples) + wanderB));
                    const float y2i = b.ap2.process(t2, y1, HC::branchAllpassGain);
                    const float h1i = lp1.processTanhOne(static_cast<int>(i), y2i);
                    const float h2i = lp2.processTanhOne(static_cast<int>(i), h1i);
                    const float x = h1i - h2i;
                    o[i] = d[i] > 0.0001f ? readLine(b.line, d[i]) : x;
                    writeLine(b.line, x, o[i]);
                }
            }
            previousOutput = o[3];

            l[s] = static_cast<float>(
                eqL.process(static_cast<double>(HC::tapMain * o[0] + HC::tapSide * o[1] + o[2])));
            r[s] = static_cast<float>(
                eqR.process(static_cast<double>(HC::tapMain * o[3] + HC::tapSide * o[0] + o[2])));
        }
    }

    lp1.store(lp1Filters);
    lp2.store(lp2Filters);
}

} // namespace tessmark
