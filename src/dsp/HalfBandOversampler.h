#pragma once

#include <vector>

namespace tessmark
{

/** Two-times oversampling of a stereo signal through a polyphase half-band IIR: each direction is two
    cascades of first-order allpasses, one per polyphase branch (the direct branch has as many stages as
    the delayed one, or one more). Both channels and both branches run as the four lanes of one vector,
    with the very steps and rounding of a plain per-channel loop over the same coefficients.
    Per host frame: about (stages up + stages down) vector multiply-adds. */
class HalfBandOversampler
{
public:
    /** One direction's allpass coefficients: the direct branch's stages in order, then the delayed
        branch's (directStages counts the first). */
    struct Design
    {
        std::vector<float> coefficients;
        int directStages = 0;
    };

    /** Stores both designs and sizes the oversampled buffers for blocks of up to maxBlock host samples.
        Allocates; clears every state. */
    void prepare(const Design& up, const Design& down, int maxBlock);
    /** Clears every filter state. */
    void reset();

    /** n host samples per channel (n at most maxBlock) into 2 n oversampled ones, kept here. */
    void upsample(const float* left, const float* right, int n);
    /** The oversampled channels, 2 n samples each after upsample(n); the caller processes them in place. */
    float* oversampledLeft() noexcept { return bufferL.data(); }
    float* oversampledRight() noexcept { return bufferR.data(); }
    /** The 2 n oversampled samples back to n host samples per channel. */
    void downsample(float* left, float* right, int n);

private:
    /** Per stage, the four lanes' coefficients (left direct, left delayed, right direct, right delayed)
        and whether each lane takes part: a direct branch with one stage more runs it alone first. */
    struct Stage
    {
        alignas(16) float alpha[4];
        alignas(16) float active[4]; // all bits set where the lane runs this stage
    };
    struct Direction
    {
        int alone = 0; // leading stages on the direct branch alone
        std::vector<Stage> stages;
        std::vector<float> state; // four per stage
    };

    static void build(const Design& design, Direction& direction);
    /** The block loops with the states held in registers, for Alone + Common stages; false (nothing
        done) for a design of another shape. */
    template <int Alone, int Common> bool upsampleWith(const float* left, const float* right, int n);
    template <int Alone, int Common> bool downsampleWith(float* left, float* right, int n);
    static void run(Direction& direction, float* lanes);

    Direction upDirection, downDirection;
    std::vector<float> bufferL, bufferR;
    float delayL = 0.0f, delayR = 0.0f; // the down direction's delayed branch, one sample late
    int upAlone = 0, downAlone = 0;
};

} // namespace tessmark
