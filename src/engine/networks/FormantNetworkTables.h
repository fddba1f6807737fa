#pragma once

namespace tessmark
{

/** Formant's constants: five vowel-like sets of three formants (Hz) and their levels (dB), which
    Param 1 crosses from the first to the last. */
struct FormantConstants
{
    static constexpr int kSets = 5;
    static constexpr int kFormants = 3;
    static constexpr float kFrequencies[kSets][kFormants] = {{730.0f, 1100.0f, 2450.0f},
                                                             {400.0f, 1700.0f, 2300.0f},
                                                             {238.0f, 1741.0f, 2450.0f},
                                                             {570.0f, 850.0f, 2400.0f},
                                                             {440.0f, 1000.0f, 2250.0f}};
    static constexpr float kLevelsDb[kSets][kFormants] = {{0.0f, -6.0f, -12.0f},
                                                          {0.0f, -9.0f, -8.0f},
                                                          {0.0f, -20.0f, -16.0f},
                                                          {0.0f, -12.0f, -26.0f},
                                                          {0.0f, -12.0f, -29.0f}};
    static constexpr double kFreezeSeconds = 0.001;
    static constexpr double kInputFilterHz = 250.0;
    static constexpr double kLfoHz = 0.1; // plus 0.1 Hz at full Mod
    static constexpr double kPreparedBandHz = 400.0;
    static constexpr double kPreparedQ = 0.5;
    static constexpr double kMinQ = 0.7071; // Param 2 adds up to 4
    static constexpr float kInputScale = 0.5f;
    static constexpr float kOutputGain = 1.99526231f; // 10^0.3, about +6 dB after the narrow bands
};

} // namespace tessmark
