#pragma once

#include "engine/networks/ReverbNetwork.h"

#include <memory>

namespace tessmark
{

/** The network for an algorithm number 0..10 (Room, Hall, Plate 1, Plate 2, Springy, Glass, Flow,
    Shimmer, Bode, Formant, Room B). */
std::unique_ptr<ReverbNetwork> createNetwork(int algorithm);

} // namespace tessmark
