#pragma once

#include "core/ParameterTable.h"
#include "dsp/InputDiffuser.h"
#include "engine/networks/ReverbNetwork.h"

#include <array>
#include <atomic>
#include <memory>

namespace tessmark
{
class KX_NewFloatParameter;

/** Holds the eleven networks, turns parameter values into engine values, switches and freezes
    algorithms and runs the selected network. Audio thread only, except the display getters. */
class ReverbEngine
{
public:
    using ParameterArray = std::array<KX_NewFloatParameter*, kNumParameters>;

    ReverbEngine();
    ~ReverbEngine();

    void attachParameters(const ParameterArray& parameterObjects) { params = parameterObjects; }

    /** Allocates every network (and the input diffuser) for the rate. */
    void prepare(double rate);
    /** Clears every network's memories and the input diffuser. */
    void reset();

    /** The engine's share of the full parameter mapping: normalised copies, algorithm switch, decay,
        tone, Param 1 / Param 2 and freeze. */
    void mapParameters();
    void setAlgorithm(int index);
    /** A restored state or preset is about to select `algorithm`: the switch to it keeps the restored
        Freeze instead of turning it off. Any thread; the next switch, to whatever algorithm, uses it up. */
    void keepFreezeOnSwitchTo(int algorithm) noexcept
    {
        restoredAlgorithm.store(algorithm, std::memory_order_release);
    }
    void setFreeze(bool on);
    void updateCoefficients();
    /** Runs the selected network in place; splits blocks longer than a network accepts. */
    void process(float* left, float* right, int numSamples);

    InputDiffuser& getInputDiffuser() noexcept { return inputDiffuser; }
    const EngineValues& getValues() const noexcept { return values; }
    int getAlgorithmIndex() const noexcept { return algorithmIndex; }
    ReverbNetwork& getNetwork(int algorithm) { return *networks[static_cast<size_t>(algorithm)]; }
    /** Puts another network in an algorithm's slot (tests and benchmarks); call before prepare. */
    void setNetwork(int algorithm, std::unique_ptr<ReverbNetwork> network)
    {
        networks[static_cast<size_t>(algorithm)] = std::move(network);
    }

    /** Read by the Time text on any thread. */
    float getDisplayDecayMs() const noexcept { return displayDecayMs.load(std::memory_order_relaxed); }
    float getDisplayTime() const noexcept { return displayTime.load(std::memory_order_relaxed); }

private:
    int selectedAlgorithm() const;

    ParameterArray params{};
    std::array<std::unique_ptr<ReverbNetwork>, kNumAlgorithms> networks;
    InputDiffuser inputDiffuser;
    EngineValues values;
    int algorithmIndex = -1;
    std::atomic<int> restoredAlgorithm{-1};
    std::atomic<float> displayDecayMs{1250.09375f};
    std::atomic<float> displayTime{0.5f};
};

} // namespace tessmark
