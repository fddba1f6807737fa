/*
 * Changes the sample rate of a stereo pair by two in each direction with two branches of
 * first-order all-pass sections, computing both channels at once in four lanes ordered left
 * direct, left delayed, right direct, right delayed. build turns each design's coefficient list
 * into stages that hold a coefficient and an on/off mask per lane. prepare must run before
 * upsample or downsample, which share bufferL and bufferR as the doubled-rate signal: upsample
 * fills them with two samples per input sample and downsample reads them back. Each direction
 * first tries a register-resident template path for one stage shape and falls back to run(), stage
 * by stage, when the shape differs.
 */
#include "dsp/HalfBandOversampler.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessmark
{

namespace
{
// An all-ones bit pattern, built by memcpy, that serves as a lane mask for the and/andnot blends
// and is read back bit for bit by the scalar run(); it is never used as a number.
float allBits()
{
    const uint32_t bits = 0xffffffffu;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
} // namespace

void HalfBandOversampler::build(const Design& design, Direction& direction)
{
    const int total = static_cast<int>(design.coefficients.size());
    // directStages is clamped into [0, total], so coefficients [0, direct) belong to the direct
    // branch and the rest to the delayed one; for example five coefficients with directStages 3
    // give direct 3, delayed 2, common 2 and directAlone 1.
    const int direct = std::clamp(design.directStages, 0, total);
    const int delayed = total - direct;
    // The direct branch runs its extra stages alone, then both branches side by side; the delayed one may
    // not be longer (a half-band design never is), and any surplus of it would run alone at the end.
    const int common = std::min(direct, delayed);
    const int directAlone = direct - common;
    const int delayedAlone = delayed - common;
    direction.stages.clear();
    // Builds one stage. An index of -1 leaves that branch's lanes off with coefficient 0, so run()
    // passes those lanes through and keeps their state.
    const auto stage = [&](int directIndex, int delayedIndex)
    {
        Stage s{};
        const float d = directIndex >= 0 ? design.coefficients[static_cast<size_t>(directIndex)] : 0.0f;
        const float e =
            delayedIndex >= 0 ? design.coefficients[static_cast<size_t>(direct + delayedIndex)] : 0.0f;
        const float dOn = directIndex >= 0 ? allBits() : 0.0f;
        const float eOn = delayedIndex >= 0 ? allBits() : 0.0f;
        // Lanes 0 and 2 carry the direct branch of the left and right channel and lanes 1 and 3
        // the delayed branch, so one coefficient pair serves both channels.
        const float alpha[4] = {d, e, d, e};
        const float active[4] = {dOn, eOn, dOn, eOn};
        std::copy(alpha, alpha + 4, s.alpha);
        std::copy(active, active + 4, s.active);
        direction.stages.push_back(s);
    };
    direction.alone = directAlone;
    for (int i = 0; i < directAlone; ++i)
        stage(i, -1);
    // Continuing the example: after the lone stage(0, -1), stage(1, 0) pairs coefficients 1 and 3,
    // and stage(2, 1) pairs coefficients 2 and 4.
    for (int i = 0; i < common; ++i)
        stage(directAlone + i, i);
    for (int i = 0; i < delayedAlone; ++i)
        stage(-1, common + i);
    // Four state values per stage, in the stage's lane order, which run() and Lanes walk in step
    // with the stages.
    direction.state.assign(direction.stages.size() * 4, 0.0f);
}

void HalfBandOversampler::prepare(const Design& up, const Design& down, int maxBlock)
{
    build(up, upDirection);
    build(down, downDirection);
    // Cached stage shapes that upsampleWith and downsampleWith compare against their template
    // arguments.
    upAlone = upDirection.alone;
    downAlone = downDirection.alone;
    // Two slots per input sample, since upsample writes a pair for each one. Calls must keep n at
    // or below maxBlock, and a maxBlock below 1 still gets one pair.
    const auto size = static_cast<size_t>(2 * std::max(1, maxBlock));
    bufferL.assign(size, 0.0f);
    bufferR.assign(size, 0.0f);
    // Only the filter states and the carried delayed samples are zeroed here; the buffers keep
    // their contents.
    reset();
}

void HalfBandOversampler::reset()
{
    std::fill(upDirection.state.begin(), upDirection.state.end(), 0.0f);
    std::fill(downDirection.state.begin(), downDirection.state.end(), 0.0f);
    delayL = 0.0f;
    delayR = 0.0f;
}

void HalfBandOversampler::run(Direction& direction, float* lanes)
{
    // Each stage: out = alpha in + state; state = in - alpha out. A lane outside the stage keeps its value.
    float* state = direction.state.data();
#if defined(__SSE2__)
    // The blends take the new output and state for lanes whose mask is set and keep the old values
    // elsewhere.
    __m128 x = _mm_loadu_ps(lanes);
    for (const Stage& s : direction.stages)
    {
        const __m128 alpha = _mm_load_ps(s.alpha);
        const __m128 active = _mm_load_ps(s.active);
        const __m128 v = _mm_loadu_ps(state);
        const __m128 out = _mm_add_ps(_mm_mul_ps(alpha, x), v);
        _mm_storeu_ps(state, _mm_or_ps(_mm_and_ps(active, _mm_sub_ps(x, _mm_mul_ps(alpha, out))),
                                       _mm_andnot_ps(active, v)));
        x = _mm_or_ps(_mm_and_ps(active, out), _mm_andnot_ps(active, x));
        state += 4;
    }
    _mm_storeu_ps(lanes, x);
#else
    for (const Stage& s : direction.stages)
    {
        for (int lane = 0; lane < 4; ++lane)
        {
            // The mask is tested by its bits, since a set mask is not a usable float.
            uint32_t on = 0;
            std::memcpy(&on, &s.active[lane], sizeof on);
            if (on == 0)
                continue;
            const float out = s.alpha[lane] * lanes[lane] + state[lane];
            state[lane] = lanes[lane] - s.alpha[lane] * out;
            lanes[lane] = out;
        }
        state += 4;
    }
#endif
}

#if defined(__SSE2__)
namespace
{
/** The stages of one direction with their states in registers: Alone stages on the direct lanes only,
    then Common stages on all four. The same steps and rounding as run(). */
template <int Alone, int Common> struct Lanes
{
    // active is kept only for the Alone stages; the Common stages are computed on all four lanes
    // without masking.
    __m128 alpha[Alone + Common], active[Alone], state[Alone + Common];

    explicit Lanes(const float* alphas, const float* actives, const float* states)
    {
        for (int k = 0; k < Alone + Common; ++k)
        {
            alpha[k] = _mm_loadu_ps(alphas + 4 * k);
            state[k] = _mm_loadu_ps(states + 4 * k);
        }
        for (int k = 0; k < Alone; ++k)
            active[k] = _mm_loadu_ps(actives + 4 * k);
    }

    void store(float* states) const
    {
        for (int k = 0; k < Alone + Common; ++k)
            _mm_storeu_ps(states + 4 * k, state[k]);
    }

    __m128 step(__m128 x)
    {
        for (int k = 0; k < Alone; ++k)
        {
            const __m128 out = _mm_add_ps(_mm_mul_ps(alpha[k], x), state[k]);
            state[k] = _mm_or_ps(_mm_and_ps(active[k], _mm_sub_ps(x, _mm_mul_ps(alpha[k], out))),
                                 _mm_andnot_ps(active[k], state[k]));
            x = _mm_or_ps(_mm_and_ps(active[k], out), _mm_andnot_ps(active[k], x));
        }
        for (int k = Alone; k < Alone + Common; ++k)
        {
            const __m128 out = _mm_add_ps(_mm_mul_ps(alpha[k], x), state[k]);
            state[k] = _mm_sub_ps(x, _mm_mul_ps(alpha[k], out));
            x = out;
        }
        return x;
    }
};
} // namespace

template <int Alone, int Common>
bool HalfBandOversampler::upsampleWith(const float* left, const float* right, int n)
{
    // A design of any other shape returns false before touching any state, so the caller falls
    // back to the generic path.
    if (upAlone != Alone || static_cast<int>(upDirection.stages.size()) != Alone + Common)
        return false;
    float alphas[4 * (Alone + Common)], actives[4 * (Alone + Common)];
    for (int k = 0; k < Alone + Common; ++k)
        for (int lane = 0; lane < 4; ++lane)
        {
            alphas[4 * k + lane] = upDirection.stages[static_cast<size_t>(k)].alpha[lane];
            actives[4 * k + lane] = upDirection.stages[static_cast<size_t>(k)].active[lane];
        }
    Lanes<Alone, Common> lanes(alphas, actives, upDirection.state.data());
    float* outL = bufferL.data();
    float* outR = bufferR.data();
    for (int i = 0; i < n; ++i)
    {
        // Each channel's sample feeds both of its lanes. The low half then holds the left direct
        // and delayed outputs, stored as the even and odd samples of the pair, and the high half
        // holds the right ones.
        const __m128 x = lanes.step(_mm_setr_ps(left[i], left[i], right[i], right[i]));
        _mm_storel_pi(reinterpret_cast<__m64*>(outL + 2 * i), x);
        _mm_storeh_pi(reinterpret_cast<__m64*>(outR + 2 * i), x);
    }
    lanes.store(upDirection.state.data());
    return true;
}

template <int Alone, int Common> bool HalfBandOversampler::downsampleWith(float* left, float* right, int n)
{
    if (downAlone != Alone || static_cast<int>(downDirection.stages.size()) != Alone + Common)
        return false;
    float alphas[4 * (Alone + Common)], actives[4 * (Alone + Common)];
    for (int k = 0; k < Alone + Common; ++k)
        for (int lane = 0; lane < 4; ++lane)
        {
            alphas[4 * k + lane] = downDirection.stages[static_cast<size_t>(k)].alpha[lane];
            actives[4 * k + lane] = downDirection.stages[static_cast<size_t>(k)].active[lane];
        }
    Lanes<Alone, Common> lanes(alphas, actives, downDirection.state.data());
    const float* inL = bufferL.data();
    const float* inR = bufferR.data();
    // Lanes 0 and 2 carry each channel's delayed branch from the sample before.
    __m128 delayed = _mm_setr_ps(delayL, 0.0f, delayR, 0.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    for (int i = 0; i < n; ++i)
    {
        __m128 x = _mm_setzero_ps();
        // Each channel's even and odd samples at the doubled rate go into its direct and delayed
        // lanes.
        x = _mm_loadl_pi(x, reinterpret_cast<const __m64*>(inL + 2 * i));
        x = _mm_loadh_pi(x, reinterpret_cast<const __m64*>(inR + 2 * i));
        x = lanes.step(x);
        alignas(16) float out[4];
        // Each output averages this pair's direct-branch output with the previous pair's
        // delayed-branch output; for example lane 0 becomes (delayL + x0) * 0.5 on the first
        // sample.
        _mm_store_ps(out, _mm_mul_ps(_mm_add_ps(delayed, x), half));
        left[i] = out[0];
        right[i] = out[2];
        // The shuffle copies lanes 1 and 3 into lanes 0 and 2 for the next sample; lanes 1 and 3
        // of the sum are never read.
        delayed = _mm_shuffle_ps(x, x, _MM_SHUFFLE(3, 3, 1, 1));
    }
    alignas(16) float last[4];
    _mm_store_ps(last, delayed);
    // Carried over so that the next call, on either path, continues the one-sample delay.
    delayL = last[0];
    delayR = last[2];
    lanes.store(downDirection.state.data());
    return true;
}
#endif

void HalfBandOversampler::upsample(const float* left, const float* right, int n)
{
#if defined(__SSE2__)
    // The audio path's designs: three stages up (one of them the direct branch's alone), two down.
    if (upsampleWith<1, 2>(left, right, n))
        return;
#endif
    // Generic path with the same lane order and output layout as upsampleWith.
    for (int i = 0; i < n; ++i)
    {
        alignas(16) float lanes[4] = {left[i], left[i], right[i], right[i]};
        run(upDirection, lanes);
        bufferL[static_cast<size_t>(2 * i)] = lanes[0];
        bufferL[static_cast<size_t>(2 * i + 1)] = lanes[1];
        bufferR[static_cast<size_t>(2 * i)] = lanes[2];
        bufferR[static_cast<size_t>(2 * i + 1)] = lanes[3];
    }
}

void HalfBandOversampler::downsample(float* left, float* right, int n)
{
#if defined(__SSE2__)
    if (downsampleWith<0, 2>(left, right, n))
        return;
#endif
    for (int i = 0; i < n; ++i)
    {
        alignas(16) float lanes[4] = {
            bufferL[static_cast<size_t>(2 * i)], bufferL[static_cast<size_t>(2 * i + 1)],
            bufferR[static_cast<size_t>(2 * i)], bufferR[static_cast<size_t>(2 * i + 1)]};
        run(downDirection, lanes);
        left[i] = (delayL + lanes[0]) * 0.5f;
        right[i] = (delayR + lanes[2]) * 0.5f;
        // The delayed branch's output is held for one input sample and then averaged with the next
        // sample's direct output.
        delayL = lanes[1];
        delayR = lanes[3];
    }
}

} // namespace tessmark
