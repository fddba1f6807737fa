#include "engine/networks/NetworkFactory.h"

#include "engine/networks/BodeNetwork.h"
#include "engine/networks/FormantNetwork.h"
#include "engine/networks/HallNetwork.h"
#include "engine/networks/PassThroughNetwork.h"
#include "engine/networks/ShimmerNetwork.h"

namespace tessmark
{

std::unique_ptr<ReverbNetwork> createNetwork(int algorithm)
{
    switch (algorithm)
    {
    case 1:
        return std::make_unique<HallNetwork>();
    case 7:
        return std::make_unique<ShimmerNetwork>();
    case 8:
        return std::make_unique<BodeNetwork>();
    case 9:
        return std::make_unique<FormantNetwork>();
    default:
        return std::make_unique<PassThroughNetwork>();
    }
}

} // namespace tessmark
