#pragma once

namespace tessmark
{

/** Host parameter order: also the order state is written and read in. */
enum ParamIndex : int
{
    kHQ = 0,
    kType,
    kPreDelay,
    kDiffuse,
    kTime,
    kMod,
    kTone,
    kParam1,
    kParam2,
    kMix,
    kActive,
    kFreeze,
    kLimit,
    kNumParameters
};

struct ParameterSpec
{
    const char* id;
    const char* name;
    float min, max, skew;
    const char* label;
    float defaultPlain;
};

constexpr ParameterSpec kParameterSpecs[kNumParameters] = {
    {"HQ", "HQ", 0.0f, 1.0f, 1.0f, "", 0.0f},
    {"ALGO", "Type", 0.0f, 100.0f, 1.0f, "", 0.0f},
    {"PRED", "Pre Delay", 0.0f, 1500.0f, 0.2f, "ms", 0.0f},
    {"DIFF", "Diffuse", 0.0f, 100.0f, 1.0f, "%", 0.0f},
    {"RTIME", "Time", 0.0f, 100.0f, 1.0f, "%", 50.0f},
    {"RMOD", "Mod", 0.0f, 100.0f, 1.0f, "%", 0.0f},
    {"TONE", "Tone", 100.0f, 16000.0f, 0.4f, "Hz", 16000.0f},
    {"PARAM1", "Param 1", 0.0f, 100.0f, 1.0f, "%", 50.0f},
    {"PARAM2", "Param 2", 0.0f, 100.0f, 1.0f, "%", 50.0f},
    {"MIX", "Mix", 0.0f, 100.0f, 1.0f, "%", 50.0f},
    {"ACTIVE", "Active", 0.0f, 1.0f, 1.0f, "", 1.0f},
    {"FREEZE", "Freeze", 0.0f, 1.0f, 1.0f, "", 0.0f},
    {"LIMIT", "Limit", 0.0f, 1.0f, 1.0f, "", 0.0f},
};

/** Type is registered 0..100 for the host but never goes past the last algorithm. */
constexpr int kMaxAlgorithm = 10;

enum Algorithm : int
{
    kRoom = 0,
    kHall,
    kPlate1,
    kPlate2,
    kSpringy,
    kGlass,
    kFlow,
    kShimmer,
    kBode,
    kFormant,
    kRoomB,
    kNumAlgorithms
};

constexpr const char* kAlgorithmNames =
    "Room|Hall|Plate 1|Plate 2|Springy|Glass|Flow|Shimmer|Bode|Formant|Room B";

/** Range and unit of Param 1 / Param 2 for one algorithm. */
struct AlgoRange
{
    float min, max, skew;
    const char* label;
};

constexpr AlgoRange kParam1Base{0.0f, 100.0f, 1.0f, "%"};
constexpr AlgoRange kParam2Base{20.0f, 500.0f, 0.4f, "Hz"};
constexpr AlgoRange kGainDb{-6.0f, 6.0f, 1.0f, "dB"};
constexpr AlgoRange kSemitones{-24.0f, 24.0f, 1.0f, "st"};
// Linear, as the engine shifts by normalised x 5000 Hz: what the text shows and takes is what is heard.
constexpr AlgoRange kShiftHz{0.0f, 5000.0f, 1.0f, "Hz"};
constexpr AlgoRange kPercent{0.0f, 100.0f, 1.0f, "%"};

constexpr AlgoRange kParam1Ranges[kNumAlgorithms] = {
    kParam1Base, kGainDb,    kGainDb,  kGainDb,     kParam1Base, kGainDb,
    kParam1Base, kSemitones, kShiftHz, kParam1Base, kParam1Base,
};
constexpr AlgoRange kParam2Ranges[kNumAlgorithms] = {
    kParam2Base, kParam2Base, kParam2Base, kParam2Base, kParam2Base, kParam2Base,
    kParam2Base, kSemitones,  kPercent,    kPercent,    kParam2Base,
};

/** How each algorithm's decay is set: as a time (decayMs), or as a loop gain g with a fixed decay-loop
    length L in ms, shown as -3 L / log10(g). */
enum class DecayKind
{
    time,
    loopGain,       // g = normalised Time
    offsetLoopGain, // g = 0.5 + 0.5 * normalised Time
};

struct DecayModel
{
    DecayKind kind;
    double loopLengthMs;
};

/** Hall and Formant define no loop length of their own. One hop of the Hall ring passes a branch's two
    allpasses and its line and is scaled once by the loop gain, so L is the mean hop: a quarter of the
    twelve delays of the ring (581.14 ms). Formant runs the same ring. */
constexpr double kHallLoopLengthMs =
    (27.2 + 31.37 + 34.39 + 27.7 + 38.07 + 29.2 + 43.07 + 30.04 + 73.02 + 64.02 + 86.43 + 96.63) / 4.0;

constexpr DecayModel kDecayModels[kNumAlgorithms] = {
    {DecayKind::time, 0.0},
    {DecayKind::loopGain, kHallLoopLengthMs},
    {DecayKind::loopGain, 106.59375 + 149.4375 + 63.6875 + 12.46875},
    {DecayKind::loopGain, 100.675 + 60.2267 + 8.5941},
    {DecayKind::loopGain, 41.0 + 33.0 + 12.3291 + 29.5105 + 18.5547 + 27.2522},
    {DecayKind::time, 0.0},
    {DecayKind::offsetLoopGain, 15.0 + 105.0 + 24.0 + 33.0 + 41.0},
    {DecayKind::offsetLoopGain, 2.0 + 105.0 + 5.0 + 11.0 + 17.0 + 23.0 + 29.0 + 41.0 + 47.0},
    {DecayKind::time, 0.0},
    {DecayKind::offsetLoopGain, kHallLoopLengthMs},
    {DecayKind::time, 0.0},
};

/** Time as a decay time: 0.1 .. 20000 ms; Glass uses the gentler skew. */
constexpr float kDecayMinMs = 0.1f;
constexpr float kDecayMaxMs = 20000.0f;
constexpr float kDecaySkew = 0.25f;
constexpr float kDecaySkewGlass = 0.4f;
constexpr float kShiftMaxHz = 5000.0f;

} // namespace tessmark
