#include "engine/networks/BodeNetwork.h"

#include "dsp/FastMath.h"
#include "dsp/FeedbackMix8.h"
#include "dsp/FreezeHold.h"
#include "dsp/GlideDelaySplit.h"
#include "dsp/HeldTap.h"
#include "dsp/PreciseTanh.h"

#include <algorithm>
#include <cmath>

namespace tessmark
{

using K = BodeConstants;

namespace
{

/** KX_QuadratureOsc::readQuadrature without the square read: the same arithmetic, inlined. The caller
    runs the full read on a chunk's last sample so the oscillator's fields end as the plain step leaves
    them. */
inline void readSinCos(KX_QuadratureOsc& osc, const double* sinT, const double* cosT, double& s, double& c)
{
    const int k = static_cast<int>(osc.phase);
    const int k0 = wrapIndex(k, osc.tableSize);
    const int k1 = wrapIndex(k + 1, osc.tableSize);
    const auto f = static_cast<double>(osc.phase - static_cast<float>(k));
    s = guard(f * sinT[k1] + (1.0 - f) * sinT[k0]);
    c = guard(f * cosT[k1] + (1.0 - f) * cosT[k0]);
    osc.phase += osc.increment;
    if (osc.phase >= static_cast<float>(osc.tableSize))
        osc.phase -= static_cast<float>(osc.tableSize);
}

/** The same for the sine alone. */
inline double readSin(KX_QuadratureOsc& osc, const double* sinT)
{
    const int k = static_cast<int>(osc.phase);
    const int k0 = wrapIndex(k, osc.tableSize);
    const int k1 = wrapIndex(k + 1, osc.tableSize);
    const auto f = static_cast<double>(osc.phase - static_cast<float>(k));
    const double s = guard(f * sinT[k1] + (1.0 - f) * sinT[k0]);
    osc.phase += osc.increment;
    if (osc.phase >= static_cast<float>(osc.tableSize))
        osc.phase -= static_cast<float>(osc.tableSize);
    return s;
}

/** The eight lines' per-sample steps of the side-by-side loop, each the plain per-line arithmetic in the
    same order (so bit for bit the same), as two four-wide halves. */
namespace lanes8
{
constexpr size_t kN = 8;

/** The read, guarded, through the line's one-pole low-pass, then crossfaded with the read by the freeze
    amount; recirculate takes what the lines fed back on the sample before. */
inline void lowPassAndFreeze(const float* read, float* lpS, const float* lpG, const float* lpBigG,
                             const float* post, float* recirculate, float* pre, float thaw, float frz)
{
#if defined(__SSE2__)
    const __m128 thawV = _mm_set1_ps(thaw), frzV = _mm_set1_ps(frz), two = _mm_set1_ps(2.0f);
    const __m128 threshold = _mm_set1_ps(kGuardThreshold);
    for (size_t h = 0; h < kN; h += 4)
    {
        _mm_store_ps(recirculate + h, _mm_load_ps(post + h));
        const __m128 raw = _mm_loadu_ps(read + h);
        const __m128 y = _mm_andnot_ps(_mm_cmple_ps(raw, threshold), raw);
        const __m128 s = _mm_load_ps(lpS + h);
        const __m128 lp =
            _mm_mul_ps(_mm_add_ps(s, _mm_mul_ps(_mm_load_ps(lpG + h), y)), _mm_load_ps(lpBigG + h));
        _mm_store_ps(lpS + h, _mm_sub_ps(_mm_mul_ps(two, lp), s));
        _mm_store_ps(pre + h, _mm_add_ps(_mm_mul_ps(lp, thawV), _mm_mul_ps(y, frzV)));
    }
#else
    for (size_t i = 0; i < kN; ++i)
    {
        recirculate[i] = post[i];
        const float y = guard(read[i]);
        const float lp = (lpS[i] + lpG[i] * y) * lpBigG[i];
        lpS[i] = 2.0f * lp - lpS[i];
        pre[i] = lp * thaw + y * frz;
    }
#endif
}

/** Without a shift the shifters hand their input on (through the same thaw crossfade). */
inline void passOn(const float* pre, float* post, float thaw)
{
    for (size_t i = 0; i < kN; ++i)
        post[i] = pre[i] + (pre[i] - pre[i]) * thaw;
}

/** The two sidebands cos p + sin q and cos p - sin q, in double precision as the shifter forms them. */
inline void sidebands(const double* qc, const double* qs, const float* p, const float* q, float* sum,
                      float* diff)
{
#if defined(__SSE2__)
    // Whole four-wide stores: two half stores read back as one vector would stall the next step.
    for (size_t h = 0; h < kN; h += 4)
    {
        const __m128 p4 = _mm_load_ps(p + h), q4 = _mm_load_ps(q + h);
        const __m128d cpLo = _mm_mul_pd(_mm_load_pd(qc + h), _mm_cvtps_pd(p4));
        const __m128d cpHi = _mm_mul_pd(_mm_load_pd(qc + h + 2), _mm_cvtps_pd(_mm_movehl_ps(p4, p4)));
        const __m128d sqLo = _mm_mul_pd(_mm_load_pd(qs + h), _mm_cvtps_pd(q4));
        const __m128d sqHi = _mm_mul_pd(_mm_load_pd(qs + h + 2), _mm_cvtps_pd(_mm_movehl_ps(q4, q4)));
        _mm_store_ps(sum + h, _mm_movelh_ps(_mm_cvtpd_ps(_mm_add_pd(cpLo, sqLo)),
                                            _mm_cvtpd_ps(_mm_add_pd(cpHi, sqHi))));
        _mm_store_ps(diff + h, _mm_movelh_ps(_mm_cvtpd_ps(_mm_sub_pd(cpLo, sqLo)),
                                             _mm_cvtpd_ps(_mm_sub_pd(cpHi, sqHi))));
    }
#else
    for (size_t i = 0; i < kN; ++i)
    {
        const double cp = qc[i] * static_cast<double>(p[i]);
        const double sq = qs[i] * static_cast<double>(q[i]);
        sum[i] = static_cast<float>(cp + sq);
        diff[i] = static_cast<float>(cp - sq);
    }
#endif
}

/** The balanced sideband added at half the amount, faded out as the freeze fades in. */
inline void shiftAndThaw(const float* sum, const float* diff, const float* balance, const float* halfAmount,
                         const float* pre, float* post, float thaw)
{
#if defined(__SSE2__)
    const __m128 thawV = _mm_set1_ps(thaw), two = _mm_set1_ps(2.0f), half = _mm_set1_ps(0.5f);
    for (size_t h = 0; h < kN; h += 4)
    {
        const __m128 b = _mm_load_ps(balance + h);
        const __m128 su = _mm_load_ps(sum + h), di = _mm_load_ps(diff + h);
        const __m128 lower = _mm_add_ps(su, _mm_mul_ps(_mm_mul_ps(two, b), di));
        const __m128 upper = _mm_add_ps(di, _mm_mul_ps(_mm_sub_ps(two, _mm_mul_ps(two, b)), su));
        const __m128 below = _mm_cmplt_ps(b, half);
        const __m128 s = _mm_or_ps(_mm_and_ps(below, lower), _mm_andnot_ps(below, upper));
        const __m128 pr = _mm_load_ps(pre + h);
        const __m128 shifted = _mm_add_ps(pr, _mm_mul_ps(_mm_load_ps(halfAmount + h), s));
        _mm_store_ps(post + h, _mm_add_ps(pr, _mm_mul_ps(_mm_sub_ps(shifted, pr), thawV)));
    }
#else
    for (size_t i = 0; i < kN; ++i)
    {
        const float b = balance[i];
        const float s = b < 0.5f ? sum[i] + 2.0f * b * diff[i] : diff[i] + (2.0f - 2.0f * b) * sum[i];
        const float shifted = pre[i] + halfAmount[i] * s;
        post[i] = pre[i] + (shifted - pre[i]) * thaw;
    }
#endif
}

} // namespace lanes8

} // namespace

void BodeNetwork::process(float* left, float* right, int n)
{
    const int running = freezehold::samplesBeforeHold(freeze, n);
    for (int start = 0; start < running;)
    {
        const int len = std::min(kChunk, running - start);
        if (chunkFits(len))
            processChunk(left + start, right + start, len);
        else
            processSamples(left + start, right + start, len);
        start += len;
    }
    if (running < n)
        processHeld(left + running, right + running, n - running);
}

void BodeNetwork::processHeld(float* left, float* right, int n)
{
    for (int start = 0; start < n;)
    {
        const int len = std::min(kChunk, n - start);
        bool fits = true;
        for (size_t i = 0; i < kLines; ++i)
            fits = fits && line[i].heldRunFits(len);
        const bool uniform = shiftersUniform();
        if (fits && uniform)
            processHeldChunk(left + start, right + start, len);
        else
            processHeldSamples(left + start, right + start, len);
        start += len;
    }
}

bool BodeNetwork::shiftersUniform() const
{
    const bool active = shifter[0].enabled && shifter[0].amount > 0.0f;
    for (size_t i = 1; i < kLines; ++i)
        if ((shifter[i].enabled && shifter[i].amount > 0.0f) != active)
            return false;
    return true;
}

void BodeNetwork::processHeldChunk(float* left, float* right, int n)
{
    // processHeldSamples in processChunk's order: every line is read at least n samples after it was
    // written, so the held reads go first, then the eight lines side by side, where a settled freeze leaves
    // the low-passes and shifters following without being heard, and last the held writes.
    float saturated[kChunk];
    for (int k = 0; k < n; ++k)
        saturated[k] = left[k] + right[k];
    preciseTanhN(saturated, saturated, n);
    alignas(16) float readAt[kChunk][kLines];
    for (size_t i = 0; i < kLines; ++i)
    {
        HeldTap tap;
        line[i].startHeldTap(tap);
        for (int k = 0, r = tap.read; k < n; ++k)
        {
            readAt[k][i] = tap.buffer[r];
            r = r + 1 == tap.capacity ? 0 : r + 1;
        }
    }
    shiftLinesSideBySide(left, right, n, saturated, readAt, shifter[0].enabled && shifter[0].amount > 0.0f,
                         true);
}

void BodeNetwork::processHeldSamples(float* left, float* right, int n)
{
    for (int k = 0; k < n; ++k)
    {
        // The input filter, the low-passes and the shifters keep running on what they are given, so that a
        // release goes on from where they are; the loop passes them by, and the delay modulation waits.
        const float s = left[k] + right[k];
        inputStep(s, preciseTanh(s), freeze.current);
        for (size_t i = 0; i < kLines; ++i)
            mixVector[i] = postShift[i];
        hadamard8(mixVector.data());
        for (size_t i = 0; i < kLines; ++i)
        {
            const float y = guard(line[i].processHeld(mixVector[i] * K::kMixScale, 0.0f));
            lowPass[i].lowpass(y);
            shifter[i].process(y);
            preShift[i] = y;
            postShift[i] = y;
        }
        left[k] = preShift[0] + preShift[2] + preShift[4] + preShift[6];
        right[k] = 0.5f * preShift[0] + preShift[1] + preShift[3] + preShift[5] + preShift[7];
    }
}

bool BodeNetwork::chunkFits(int len) const
{
    const auto samplesPerMs = static_cast<float>(rate * 0.001);
    const float swing = std::fabs(K::kModMs * modDepth) + 0.01f;
    for (size_t i = 0; i < kLines; ++i)
    {
        const auto ms = static_cast<float>(K::kDelaySeconds[i] * 1000.0);
        if (!glidesplit::runFits(line[i], len, (ms - swing) * samplesPerMs, (ms + swing) * samplesPerMs))
            return false;
    }
    return true;
}

void BodeNetwork::processSamples(float* left, float* right, int n)
{
    const auto samplesPerMs = static_cast<float>(rate * 0.001);
    for (int k = 0; k < n; ++k)
    {
        const float s = left[k] + right[k];
        const float frz = freeze.step();
        const float in = inputStep(s, preciseTanh(s), frz);

        for (size_t i = 0; i < kLines; ++i)
        {
            lfo[i].readQuadrature();
            const float m = guard(static_cast<float>(lfo[i].quadSin) * K::kModSign[i] * K::kModMs * modDepth);
            line[i].glide.target = (static_cast<float>(K::kDelaySeconds[i] * 1000.0) + m) * samplesPerMs;
            mixVector[i] = (frz == 0.0f ? postShift[i] * decay[i] : postShift[i]) + in;
        }

        hadamard8(mixVector.data());

        for (size_t i = 0; i < kLines; ++i)
        {
            const float y = guard(line[i].process(mixVector[i] * K::kMixScale, 0.0f));
            const float l = lowPass[i].lowpass(y);
            preShift[i] = l * (1.0f - frz) + y * frz;
            // Each shifted pass adds energy; at the unit gain of a frozen loop that grows without bound,
            // so the shift fades out as the freeze fades in and a frozen tail is held as it is.
            const float shifted = shifter[i].process(preShift[i]);
            postShift[i] = preShift[i] + (shifted - preShift[i]) * (1.0f - frz);
        }

        left[k] = preShift[0] + preShift[2] + preShift[4] + preShift[6];
        right[k] = 0.5f * preShift[0] + preShift[1] + preShift[3] + preShift[5] + preShift[7];
    }
}

void BodeNetwork::processChunk(float* left, float* right, int n)
{
    // Every line is read at least n samples after it was written, so within the chunk nothing a line
    // reads depends on the mix: each line's modulation and reads run first, then the eight lines side by
    // side sample by sample (input filter, low-pass, shifter, mix, writes).
    const auto samplesPerMs = static_cast<float>(rate * 0.001);
    float saturated[kChunk];
    for (int k = 0; k < n; ++k)
        saturated[k] = left[k] + right[k];
    preciseTanhN(saturated, saturated, n);

    const double* sinTable = KX_QuadratureOsc::table(KX_QuadratureOsc::sine);
    alignas(16) float readAt[kChunk][kLines];
    std::array<int, kLines> firstScalar{}; // per line, the first sample the plain loop below reads
#if defined(__SSE2__)
    for (size_t g = 0; g < kLines; g += 4)
        if (readFourLines(g, n - 1, samplesPerMs, sinTable, readAt))
            for (size_t i = g; i < g + 4; ++i)
                firstScalar[i] = n - 1;
#endif
    for (size_t i = 0; i < kLines; ++i)
    {
        auto& osc = lfo[i];
        auto& ln = line[i];
        const float scale = K::kModSign[i] * K::kModMs * modDepth;
        const auto ms = static_cast<float>(K::kDelaySeconds[i] * 1000.0);
        int wi = ln.writeIndex;
        for (int k = 0; k < firstScalar[i]; ++k)
            wi = glidesplit::advance(ln, wi);
        for (int k = firstScalar[i]; k < n; ++k)
        {
            double sine = 0.0;
            if (k + 1 < n)
            {
                sine = readSin(osc, sinTable);
            }
            else
            {
                osc.readQuadrature();
                sine = osc.quadSin;
            }
            const float m = guard(static_cast<float>(sine) * scale);
            ln.glide.target = (ms + m) * samplesPerMs;
            readAt[k][i] = glidesplit::read(ln, wi);
            wi = glidesplit::advance(ln, wi);
        }
    }

    if (shiftersUniform())
        shiftLinesSideBySide(left, right, n, saturated, readAt,
                             shifter[0].enabled && shifter[0].amount > 0.0f, false);
    else
        shiftLinesOneByOne(left, right, n, saturated, readAt);
}

#if defined(__SSE2__)
bool BodeNetwork::readFourLines(size_t g, int count, float samplesPerMs, const double* sinTable,
                                float (*readAt)[kLines])
{
    // Lines g..g+3 as the lanes of one vector: the plain loop's sine read and delay target operation for
    // operation (only the table reads go lane by lane), then the glide steps and reads four lines wide.
    const int tableSize = lfo[g].tableSize;
    for (size_t i = g; i < g + 4; ++i)
        if (lfo[i].tableSize != tableSize)
            return false;
    if (count <= 0)
        return true;

    alignas(16) float phase[4], increment[4], scale[4], ms[4];
    for (size_t j = 0; j < 4; ++j)
    {
        const size_t i = g + j;
        phase[j] = lfo[i].phase;
        increment[j] = lfo[i].increment;
        scale[j] = K::kModSign[i] * K::kModMs * modDepth;
        ms[j] = static_cast<float>(K::kDelaySeconds[i] * 1000.0);
    }
    __m128 ph = _mm_load_ps(phase);
    const __m128 inc = _mm_load_ps(increment), sc = _mm_load_ps(scale), base = _mm_load_ps(ms);
    const __m128 perMs = _mm_set1_ps(samplesPerMs), sizeF = _mm_set1_ps(static_cast<float>(tableSize));
    const __m128i sizeI = _mm_set1_epi32(tableSize), oneI = _mm_set1_epi32(1);
    const __m128 guardF = _mm_set1_ps(kGuardThreshold);
    const __m128d guardD = _mm_set1_pd(static_cast<double>(kGuardThreshold)), oneD = _mm_set1_pd(1.0);
    // One step down (or up) brings an index in range, as wrapIndex does for these.
    const auto wrapInt = [&](__m128i v)
    {
        const __m128i above = _mm_cmpgt_epi32(v, _mm_sub_epi32(sizeI, oneI));
        const __m128i below = _mm_cmplt_epi32(v, _mm_setzero_si128());
        return _mm_add_epi32(_mm_sub_epi32(v, _mm_and_si128(above, sizeI)), _mm_and_si128(below, sizeI));
    };
    const auto guardPd = [&](__m128d v) { return _mm_andnot_pd(_mm_cmple_pd(v, guardD), v); };
    const auto interpolate = [&](__m128d f, __m128d t1, __m128d t0)
    { return guardPd(_mm_add_pd(_mm_mul_pd(f, t1), _mm_mul_pd(_mm_sub_pd(oneD, f), t0))); };

    alignas(16) float targets[kChunk][kLines];
    if (modDepth == 0.0f)
    {
        // Without modulation every sine is multiplied by zero: the targets stay at the lines' delays and
        // only the phases move on.
        const __m128 still = _mm_mul_ps(base, perMs);
        for (int k = 0; k < count; ++k)
        {
            _mm_storeu_ps(targets[k] + g, still);
            ph = _mm_add_ps(ph, inc);
            ph = _mm_sub_ps(ph, _mm_and_ps(_mm_cmpge_ps(ph, sizeF), sizeF));
        }
    }
    for (int k = 0; k < count && modDepth != 0.0f; ++k)
    {
        // The modulating sine from the shared table.
        const __m128i ki = _mm_cvttps_epi32(ph);
        alignas(16) int k0[4], k1[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(k0), wrapInt(ki));
        _mm_store_si128(reinterpret_cast<__m128i*>(k1), wrapInt(_mm_add_epi32(ki, oneI)));
        const __m128 frac = _mm_sub_ps(ph, _mm_cvtepi32_ps(ki));
        const __m128d fLo = _mm_cvtps_pd(frac), fHi = _mm_cvtps_pd(_mm_movehl_ps(frac, frac));
        const __m128d sLo = interpolate(fLo, _mm_set_pd(sinTable[k1[1]], sinTable[k1[0]]),
                                        _mm_set_pd(sinTable[k0[1]], sinTable[k0[0]]));
        const __m128d sHi = interpolate(fHi, _mm_set_pd(sinTable[k1[3]], sinTable[k1[2]]),
                                        _mm_set_pd(sinTable[k0[3]], sinTable[k0[2]]));
        ph = _mm_add_ps(ph, inc);
        ph = _mm_sub_ps(ph, _mm_and_ps(_mm_cmpge_ps(ph, sizeF), sizeF));
        const __m128 sine = _mm_movelh_ps(_mm_cvtpd_ps(sLo), _mm_cvtpd_ps(sHi));
        const __m128 m = _mm_mul_ps(sine, sc);
        _mm_storeu_ps(targets[k] + g,
                      _mm_mul_ps(_mm_add_ps(base, _mm_andnot_ps(_mm_cmple_ps(m, guardF), m)), perMs));
    }
    _mm_store_ps(phase, ph);
    for (size_t j = 0; j < 4; ++j)
        lfo[g + j].phase = phase[j];

    GlideDelay* const lines[4] = {&line[g], &line[g + 1], &line[g + 2], &line[g + 3]};
    glidesplit::readFour(lines, targets[0] + g, readAt[0] + g, kLines, count);
    return true;
}
#endif

void BodeNetwork::mixAndWrite(float frz, float in, const float* recirculate, const float* read)
{
    for (size_t i = 0; i < kLines; ++i)
        mixVector[i] = (frz == 0.0f ? recirculate[i] * decay[i] : recirculate[i]) + in;
    hadamard8(mixVector.data());
    for (size_t i = 0; i < kLines; ++i)
        glidesplit::write(line[i], mixVector[i] * K::kMixScale, read[i]);
}

void BodeNetwork::shiftLinesOneByOne(float* left, float* right, int n, const float* saturated,
                                     const float (*readAt)[kLines])
{
    for (int k = 0; k < n; ++k)
    {
        const float frz = freeze.step();
        const float in = inputStep(left[k] + right[k], saturated[k], frz);
        const std::array<float, kLines> recirculate = postShift;
        for (size_t i = 0; i < kLines; ++i)
        {
            const float y = guard(readAt[k][i]);
            const float l = lowPass[i].lowpass(y);
            preShift[i] = l * (1.0f - frz) + y * frz;
            const float shifted = shifter[i].process(preShift[i]);
            postShift[i] = preShift[i] + (shifted - preShift[i]) * (1.0f - frz);
        }
        mixAndWrite(frz, in, recirculate.data(), readAt[k]);
        left[k] = preShift[0] + preShift[2] + preShift[4] + preShift[6];
        right[k] = 0.5f * preShift[0] + preShift[1] + preShift[3] + preShift[5] + preShift[7];
    }
}

void BodeNetwork::shiftLinesSideBySide(float* left, float* right, int n, const float* saturated,
                                       const float (*readAt)[kLines], bool shifting, bool held)
{
    // The shifters' states by stage across the eight lines, so every step below is one loop over the
    // lines that the compiler turns into two four-wide operations: about 60 vector flops per sample for
    // the sixteen allpass stages, low-passes and mixes of all eight lines.
    struct Lanes
    {
        alignas(16) float v[kLines];
    };
    // Each stage's two past inputs and outputs sit in two slots that swap roles every sample (the older
    // one is overwritten by the newest), instead of being shifted along.
    Lanes px[4][2], py[4][2], qx[4][2], qy[4][2];
    size_t newer = 0;
    Lanes lpS, lpG, lpBigG, prevIn, pre, post, halfAmount, balance;
    for (size_t i = 0; i < kLines; ++i)
    {
        const auto& sh = shifter[i];
        for (size_t j = 0; j < 4; ++j)
        {
            px[j][0].v[i] = sh.branchP[j].x1;
            px[j][1].v[i] = sh.branchP[j].x2;
            py[j][0].v[i] = sh.branchP[j].y1;
            py[j][1].v[i] = sh.branchP[j].y2;
            qx[j][0].v[i] = sh.branchQ[j].x1;
            qx[j][1].v[i] = sh.branchQ[j].x2;
            qy[j][0].v[i] = sh.branchQ[j].y1;
            qy[j][1].v[i] = sh.branchQ[j].y2;
        }
        lpS.v[i] = lowPass[i].s;
        lpG.v[i] = lowPass[i].g;
        lpBigG.v[i] = lowPass[i].G;
        prevIn.v[i] = sh.previousInput;
        pre.v[i] = preShift[i];
        post.v[i] = postShift[i];
        halfAmount.v[i] = 0.5f * sh.amount;
        balance.v[i] = sh.balance;
    }

    const double* sinTable = KX_QuadratureOsc::table(KX_QuadratureOsc::sine);
    const double* cosTable = KX_QuadratureOsc::table(KX_QuadratureOsc::cosine);
    alignas(16) float p[kLines]{}, q[kLines]{}, sum[kLines]{}, diff[kLines]{}, gain[kLines];
    alignas(16) float mixAt[kChunk][kLines];
    for (size_t i = 0; i < kLines; ++i)
        gain[i] = decay[i];
    alignas(16) double qc[kLines]{}, qs[kLines]{};
    // The eight shifters share one shift frequency and start in phase, so their oscillators step in lock:
    // one table read then serves all eight.
    bool inLock = true;
    for (size_t i = 1; i < kLines; ++i)
        inLock = inLock && shifter[i].osc.phase == shifter[0].osc.phase &&
                 shifter[i].osc.increment == shifter[0].osc.increment &&
                 shifter[i].osc.tableSize == shifter[0].osc.tableSize;
    for (int k = 0; k < n; ++k)
    {
        // Held, the loop takes a freeze of exactly 1 (the settled smoother may stand a last bit below it)
        // and no input: adding -0 leaves every value as it is.
        const float frz = held ? 1.0f : freeze.step();
        const float in = inputStep(left[k] + right[k], saturated[k], held ? freeze.current : frz);
        const float thaw = 1.0f - frz;
        alignas(16) float recirculate[kLines];
        lanes8::lowPassAndFreeze(readAt[k], lpS.v, lpG.v, lpBigG.v, post.v, recirculate, pre.v, thaw, frz);

        if (!shifting)
        {
            // No shift: the shifters pass their input on untouched.
            lanes8::passOn(pre.v, post.v, thaw);
        }
        else
        {
            if (inLock)
            {
                auto& lead = shifter[0].osc;
                double sine = 0.0, cosine = 0.0;
                if (k + 1 < n)
                {
                    readSinCos(lead, sinTable, cosTable, sine, cosine);
                }
                else
                {
                    lead.readQuadrature();
                    sine = lead.quadSin;
                    cosine = lead.quadCos;
                }
                for (size_t i = 0; i < kLines; ++i)
                {
                    qs[i] = sine;
                    qc[i] = cosine;
                }
                if (k + 1 == n)
                    for (size_t i = 1; i < kLines; ++i)
                    {
                        auto& osc = shifter[i].osc;
                        osc.phase = lead.phase;
                        osc.quadSin = lead.quadSin;
                        osc.quadCos = lead.quadCos;
                        osc.quadSquare = lead.quadSquare;
                    }
            }
            else
            {
                for (size_t i = 0; i < kLines; ++i)
                {
                    auto& osc = shifter[i].osc;
                    if (k + 1 < n)
                    {
                        readSinCos(osc, sinTable, cosTable, qs[i], qc[i]);
                    }
                    else
                    {
                        osc.readQuadrature();
                        qc[i] = osc.quadCos;
                        qs[i] = osc.quadSin;
                    }
                }
            }

            // Each line through its eight stages; the compiler runs the lines four wide.
            const size_t older = 1 - newer;
            for (size_t i = 0; i < kLines; ++i)
            {
                float xp = pre.v[i];
                float xq = prevIn.v[i];
                for (size_t j = 0; j < 4; ++j)
                {
                    const float yp =
                        FrequencyShifter::kCoefficientsP[j] * (xp + py[j][older].v[i]) - px[j][older].v[i];
                    px[j][older].v[i] = xp;
                    py[j][older].v[i] = yp;
                    xp = yp;
                    const float yq =
                        FrequencyShifter::kCoefficientsQ[j] * (xq + qy[j][older].v[i]) - qx[j][older].v[i];
                    qx[j][older].v[i] = xq;
                    qy[j][older].v[i] = yq;
                    xq = yq;
                }
                p[i] = xp;
                q[i] = xq;
            }
            newer = older;
            for (size_t i = 0; i < kLines; ++i)
                prevIn.v[i] = pre.v[i];

            lanes8::sidebands(qc, qs, p, q, sum, diff);
            lanes8::shiftAndThaw(sum, diff, balance.v, halfAmount.v, pre.v, post.v, thaw);
        }

        // The mix goes into the chunk's table; the lines are written after the loop.
        feedbackMix8(recirculate, gain, frz, held ? -0.0f : in, mixAt[k]);
        left[k] = pre.v[0] + pre.v[2] + pre.v[4] + pre.v[6];
        right[k] = 0.5f * pre.v[0] + pre.v[1] + pre.v[3] + pre.v[5] + pre.v[7];
    }

    for (size_t i = 0; i < kLines; ++i)
    {
        if (held)
        {
            // The held form of the write: no quantiser on a loop that no longer loses anything.
            HeldTap tap;
            line[i].startHeldTap(tap);
            float x = 0.0f;
            for (int k = 0; k < n; ++k)
            {
                x = mixAt[k][i] * K::kMixScale;
                tap.put(0.0f * readAt[k][i] + x);
            }
            line[i].endHeldTap(tap, x, readAt[n - 1][i]);
        }
        else
        {
            glidesplit::writeRun(line[i], &mixAt[0][i], &readAt[0][i], kLines, n, K::kMixScale);
        }
        mixVector[i] = mixAt[n - 1][i];

        lowPass[i].s = lpS.v[i];
        preShift[i] = pre.v[i];
        postShift[i] = post.v[i];
        if (!shifting)
            continue;

        auto& sh = shifter[i];
        for (size_t j = 0; j < 4; ++j)
        {
            sh.branchP[j].x1 = px[j][newer].v[i];
            sh.branchP[j].x2 = px[j][1 - newer].v[i];
            sh.branchP[j].y1 = py[j][newer].v[i];
            sh.branchP[j].y2 = py[j][1 - newer].v[i];
            sh.branchQ[j].x1 = qx[j][newer].v[i];
            sh.branchQ[j].x2 = qx[j][1 - newer].v[i];
            sh.branchQ[j].y1 = qy[j][newer].v[i];
            sh.branchQ[j].y2 = qy[j][1 - newer].v[i];
        }
        sh.previousInput = prevIn.v[i];
        sh.p = p[i];
        sh.q = q[i];
        sh.sum = sum[i];
        sh.diff = diff[i];
    }
}

} // namespace tessmark
