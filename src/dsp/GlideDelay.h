#pragma once

#include "dsp/DspMath.h"
#include "dsp/HeldTap.h"
#include "dsp/OnePoleSmoother.h"

#include <cmath>
#include <vector>

namespace tessmark
{

/** Circular delay whose delay time (in samples, glide.target) glides to its target. The read sits one
    sample behind the nominal delay: a target of 10 returns the input 11 samples late. */
struct GlideDelay
{
    int capacity = 0;
    int writeIndex = 0;       // may equal capacity until the next write wraps it
    float writeIndexF = 0.0f; // writeIndex as float
    std::vector<float> buffer;
    double sampleRate = 44100.0;
    float lastInput = 0.0f;
    float lastOutput = 0.0f;
    OnePoleSmoother glide; // delay in samples
    int samplesPerMs = 0;

    /** capacity = int(ms * fs * 0.001); zeroed memory; glide pole a(glideSeconds), current 0, target 0.1. */
    void prepare(double fs, double capacityMs, double glideSeconds);
    /** The same with the capacity given in samples. */
    void prepareSamples(double fs, int capacitySamples, double glideSeconds);
    /** Zeroes the memory and the write position; the glide keeps its state. */
    void clear();

    void setDelaySamples(float samples) { glide.target = samples; }
    /** Target in samples without truncation: ms * fs * 0.001. */
    void setDelayMs(double ms) { glide.target = static_cast<float>(ms * sampleRate * 0.001); }

    /** One glide step, one interpolated read (two taps), one write. */
    float process(float x, float feedback)
    {
        const float xq = quantiseInput(x);
        lastInput = xq;
        const float d = guard(glide.step());
        float y;
        if (d > 0.0001f)
        {
            const float p = wrapPosition(static_cast<float>(writeIndex) - d, static_cast<float>(capacity));
            const int m = static_cast<int>(p);
            const float f = p - static_cast<float>(m);
            y = f * buffer[static_cast<size_t>(wrapIndex(m, capacity))] +
                (1.0f - f) * buffer[static_cast<size_t>(wrapIndex(m - 1, capacity))];
        }
        else
        {
            y = x;
        }
        lastOutput = y;
        const int w = writeIndex >= capacity ? writeIndex - capacity : writeIndex; // writeIndex <= capacity
        buffer[static_cast<size_t>(w)] = feedback * y + xq;
        writeIndex = w + 1;
        writeIndexF = static_cast<float>(writeIndex);
        return y;
    }

    /** process(x[i], 0) for every sample, in place: the line as a plain delay, without feedback. While the
        glide moves it steps sample by sample; once the glide has settled the delay is one number, and the
        line goes in runs no longer than the delay: every read of a run lands on a slot written before the
        run, so the run's reads go first, in one loop, and its writes follow in another. Each read takes
        the same position and the same two-tap arithmetic as process, so the output is the same to the
        bit. */
    void processSpan(float* x, int n);

    /** The held form of process (a frozen tail): the glide stays where it is and the read takes the nearest
        whole sample, so the line passes its signal on without an interpolated read's loss of highs. Nor is
        the input quantised: a held tail never decays towards denormals, and the coarse grid would add its
        noise on every pass round a loop that no longer loses any. */
    float processHeld(float x, float feedback)
    {
        const float xq = x;
        lastInput = xq;
        const float d = std::nearbyint(guard(glide.current));
        float y;
        if (d > 0.0001f)
        {
            const float p = wrapPosition(static_cast<float>(writeIndex) - d, static_cast<float>(capacity));
            const int m = static_cast<int>(p);
            y = buffer[static_cast<size_t>(wrapIndex(m - 1, capacity))];
        }
        else
        {
            y = x;
        }
        lastOutput = y;
        const int w = writeIndex >= capacity ? writeIndex - capacity : writeIndex;
        buffer[static_cast<size_t>(w)] = feedback * y + xq;
        writeIndex = w + 1;
        writeIndexF = static_cast<float>(writeIndex);
        return y;
    }

    /** processHeld(x, 0) as a tap: y = tap.get(), then tap.put(0 * y + x). False where the held delay
        passes the input through (processHeld serves then). */
    bool startHeldTap(HeldTap& tap)
    {
        const float d = std::nearbyint(guard(glide.current));
        const int w = writeIndex >= capacity ? writeIndex - capacity : writeIndex;
        return d >= 1.0f && tap.start(buffer.data(), capacity, w, d, 1);
    }

    /** Takes the position back from a tap that ran at least one sample, x and y its last input and output. */
    void endHeldTap(const HeldTap& tap, float x, float y)
    {
        // The position may stand at the capacity until the next write wraps it.
        writeIndex = tap.write == 0 ? capacity : tap.write;
        writeIndexF = static_cast<float>(writeIndex);
        lastInput = x;
        lastOutput = y;
    }

    /** Whether a held run of n samples reads only slots written before it (the held delay keeps n + 2
        samples from both ends of the memory), so that its reads can go ahead of its writes. */
    bool heldRunFits(int n) const
    {
        const float d = std::nearbyint(guard(glide.current));
        return d >= static_cast<float>(n + 2) && d <= static_cast<float>(capacity - n - 2);
    }

    /** processHeld's read for the sample written at position wi (writeIndex as it would stand then). */
    float heldReadAt(int wi) const
    {
        const float d = std::nearbyint(guard(glide.current));
        const float p = wrapPosition(static_cast<float>(wi) - d, static_cast<float>(capacity));
        return buffer[static_cast<size_t>(wrapIndex(static_cast<int>(p) - 1, capacity))];
    }

    /** The writes of a held run whose reads y went first (heldReadAt): processHeld(x[i], feedback) for
        each sample, the same bits. */
    void writeHeldRun(const float* x, const float* y, int n, float feedback)
    {
        int w = writeIndex;
        for (int i = 0; i < n; ++i)
        {
            w = w >= capacity ? w - capacity : w;
            buffer[static_cast<size_t>(w)] = feedback * y[i] + x[i];
            ++w;
        }
        lastInput = x[n - 1];
        lastOutput = y[n - 1];
        writeIndex = w;
        writeIndexF = static_cast<float>(w);
    }
};

} // namespace tessmark
