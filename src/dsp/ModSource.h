#pragma once

#include <string>

namespace tessmark
{

/** A modulation source the networks can step and read without knowing its kind. */
class KX_ModSource
{
public:
    KX_ModSource() = default;
    KX_ModSource(const KX_ModSource&) = default;
    KX_ModSource& operator=(const KX_ModSource&) = default;
    virtual ~KX_ModSource() = default;

    virtual void advance() {}
    virtual void advanceScaled(double /*scale*/) {}
    virtual double getOutput() { return 0.0; }

    std::string name;
};

} // namespace tessmark
