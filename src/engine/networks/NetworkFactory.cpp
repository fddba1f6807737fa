/*
 * Maps an algorithm number to a newly allocated network, returned through the ReverbNetwork base
 * so that callers prepare, update and process every algorithm in the same way.
 */
#include "engine/networks/NetworkFactory.h"

#include "engine/networks/BodeNetwork.h"
#include "engine/networks/FlowNetwork.h"
#include "engine/networks/FormantNetwork.h"
#include "engine/networks/GlassNetwork.h"
#include "engine/networks/HallNetwork.h"
#include "engine/networks/PassThroughNetwork.h"
#include "engine/networks/PlateNetworks.h"
#include "engine/networks/RoomNetwork.h"
#include "engine/networks/ShimmerNetwork.h"
#include "engine/networks/SpringyNetwork.h"

namespace tessmark
{

std::unique_ptr<ReverbNetwork> createNetwork(int algorithm)
{
    // Numbers 0 to 10 each select one network, with Hall at 1 and Room B at 10; any other value,
    // negative ones included, yields the pass-through, which leaves the block unchanged.
    switch (algorithm)
    {
    case 0:
        return std::make_unique<RoomNetwork>();
    case 2:
        return std::make_unique<Plate1Network>();
    case 3:
        return std::make_unique<Plate2Network>();
    case 10:
        return std::make_unique<RoomBNetwork>();
    case 4:
        return std::make_unique<SpringyNetwork>();
    case 5:
        return std::make_unique<GlassNetwork>();
    case 6:
        return std::make_unique<FlowNetwork>();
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
