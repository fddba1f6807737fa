#include "engine/networks/NetworkFactory.h"

#include "engine/networks/PassThroughNetwork.h"

namespace tessmark
{

std::unique_ptr<ReverbNetwork> createNetwork(int algorithm)
{
    switch (algorithm)
    {
    default:
        return std::make_unique<PassThroughNetwork>();
    }
}

} // namespace tessmark
