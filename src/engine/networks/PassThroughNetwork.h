#pragma once

#include "engine/networks/ReverbNetwork.h"

namespace tessmark
{

/** Leaves the block as it is. Stands in for an algorithm slot that has no network, and lets the audio
    path be tested on its own. */
class PassThroughNetwork final : public ReverbNetwork
{
public:
    void prepare(double) override {}
    void reset() override {}
    void updateCoefficients(const EngineValues&) override {}
    void process(float*, float*, int) override {}
    void setFreeze(bool) override {}
};

} // namespace tessmark
