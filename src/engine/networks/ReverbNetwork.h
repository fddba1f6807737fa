#pragma once

namespace tessmark
{

/** The numbers the engine's parameter mapping hands to the networks. Plain values are in their
    units; the normalised copies are the parameters' 0..1 values. */
struct EngineValues
{
    float decayMs = 1250.09375f; // Time through 0.1..20000 ms, skew 0.25 (Glass: skew 0.4)
    float toneHz = 16000.0f;
    float p1Plain = 0.0f;     // dB, Hall, plates and Glass
    float p1Semitones = 0.0f; // Shimmer
    float p1ShiftHz = 0.0f;   // Bode
    float p2Semitones = 0.0f; // Shimmer
    float p2Plain = 20.0f;    // Hz for every algorithm but Shimmer

    float preDelay = 0.0f;
    float diffuse = 0.0f;
    float time = 0.5f;
    float mod = 0.0f;
    float tone = 1.0f;
    float param1 = 0.5f;
    float param2 = 0.5f;
    float mix = 0.5f;
};

/** Longest block a network is handed in one call; the engine splits longer host blocks. */
constexpr int kMaxNetworkBlock = 4096;

/** The life cycle every algorithm network shares. Networks allocate in prepare() only. */
class ReverbNetwork
{
public:
    virtual ~ReverbNetwork() = default;

    /** Allocates and zeroes memories for the given rate and sets prepared coefficients. */
    virtual void prepare(double rate) = 0;
    /** Zeroes memories and write positions; coefficients, smoothers and oscillators stay. */
    virtual void reset() = 0;
    /** Recomputes coefficients from the engine values. */
    virtual void updateCoefficients(const EngineValues& values) = 0;
    /** Replaces both arrays with the wet output; n is at most kMaxNetworkBlock. */
    virtual void process(float* left, float* right, int n) = 0;
    /** Writes the freeze target(s): 1 when on, 0 when off. */
    virtual void setFreeze(bool on) = 0;
    /** Called when the engine switches to this network from another one. */
    virtual void onSelected() {}
};

} // namespace tessmark
