#pragma once

#include "analysis/BandDecay.h"
#include "core/ParameterTable.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tessmark
{
class KelvaneAudioProcessor;

/** The settings a decay picture is rendered for: every parameter's normalised value and the host's rate.
    Mix is always full, Active on and Freeze off: the picture is the reverb itself, and the display greys
    or flattens it for the switches without a new render. */
struct DecaySettings
{
    std::array<float, kNumParameters> values{};
    double sampleRate = 48000.0;

    /** The processor's parameters as they stand now (any thread: they are atomics). */
    static DecaySettings of(const KelvaneAudioProcessor& processor, double sampleRate);

    bool operator==(const DecaySettings& other) const
    {
        return values == other.values && sampleRate == other.sampleRate;
    }
    bool operator!=(const DecaySettings& other) const { return !(*this == other); }
};

/** Renders the wet impulse response of some settings through a processor of its own (the same audio
    path and networks the host runs, at the host's rate, HQ as set) and measures it as it comes: the
    render stops once the response is 65 dB down or 15 s long. Not bound to a thread; the display's
    worker runs it on its own, tests and the bench call it directly. */
class DecayRenderer
{
public:
    struct Limits
    {
        static constexpr double maxSeconds = 15.0;
        static constexpr double stopDropDb = 65.0;
        /** As long as kelvane-render lets the glides settle: a quarter of a second, ample for the
            path's own 100 ms pre-delay glide, left Room B's decay 10 % long. */
        static constexpr double settleSeconds = 1.0;
        static constexpr int blockSize = 512;
        /** A little more than the pre-delay lines hold. */
        static constexpr double preDelayCapacitySeconds = 1.51;
    };

    DecayRenderer();
    ~DecayRenderer();
    DecayRenderer(const DecayRenderer&) = delete;
    DecayRenderer& operator=(const DecayRenderer&) = delete;

    /** The summary of the settings' response, or nothing when shouldStop returned true first (it is
        asked after every block). Creates the processor on first use and again when the rate changes. */
    std::optional<analysis::DecaySummary> render(const DecaySettings& settings,
                                                 const std::function<bool()>& shouldStop);

    /** Frees the processor and the buffers; the next render builds them again. */
    void release();

    /** Host-rate samples of silence and response processed by the last render, settling included. */
    int64_t getSamplesProcessed() const noexcept { return samplesProcessed; }

private:
    void prepareFor(double sampleRate);
    void apply(const DecaySettings& settings);
    bool processSilence(int64_t numSamples, const std::function<bool()>& shouldStop);
    int64_t settleSamples(const DecaySettings& settings) const;

    std::unique_ptr<KelvaneAudioProcessor> instance;
    double preparedRate = 0.0;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
    analysis::DecayAccumulator accumulator;
    int64_t samplesProcessed = 0;
    /** Host samples since the last impulse entered the pre-delay lines; -1 once it has left them. */
    int64_t impulseAge = -1;
    float lastPreDelayMs = 0.0f;
};

} // namespace tessmark
