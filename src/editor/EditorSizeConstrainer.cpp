/*
 * Turns every resize into one of the layout table's sizes. The constructor gives JUCE's base
 * constrainer the limits and ratio that wrappers computing sizes themselves use, while checkBounds
 * sends each drag or host request through constrainToLimits or fitWithinLimits, so the height
 * always comes from heightForWidth.
 */
#include "editor/EditorSizeConstrainer.h"

#include "editor/EditorLayout.h"

#include <limits>

namespace tessmark
{
using namespace editorlayout;

namespace
{
constexpr double kExactRatio = static_cast<double>(kDefaultSize.width) / kDefaultSize.height;
constexpr double kWrapperRatioMargin = 1.0e-6;
} // namespace

EditorSizeConstrainer::EditorSizeConstrainer()
{
    setSizeLimits(kMinimumSize.width - 1, kMinimumSize.height, kMaximumSize.width, kMaximumSize.height);
    setFixedAspectRatio(kExactRatio * (1.0 + kWrapperRatioMargin));
}

void EditorSizeConstrainer::checkBounds(juce::Rectangle<int>& bounds,
                                        const juce::Rectangle<int>& previousBounds,
                                        const juce::Rectangle<int>&, bool isStretchingTop,
                                        bool isStretchingLeft, bool isStretchingBottom,
                                        bool isStretchingRight)
{
    // An edge dragged alone leads; a corner, or a host's request, gets the largest size that fits
    // inside it.
    const bool vertical = isStretchingTop || isStretchingBottom;
    const bool horizontal = isStretchingLeft || isStretchingRight;
    // A lone vertical edge passes an unbounded width so the height decides: 552 high gives 552 *
    // 650 / 448 = 800 wide, then 552 again.
    const auto size = vertical && !horizontal
                          ? fitWithinLimits({std::numeric_limits<int>::max(), bounds.getHeight()})
                      : horizontal && !vertical ? constrainToLimits({bounds.getWidth(), 0})
                                                : fitWithinLimits({bounds.getWidth(), bounds.getHeight()});

    // When the left or top edge moves, the opposite edge stays where it was.
    const int x = isStretchingLeft ? previousBounds.getRight() - size.width : bounds.getX();
    const int y = isStretchingTop ? previousBounds.getBottom() - size.height : bounds.getY();
    bounds = {x, y, size.width, size.height};
}

} // namespace tessmark
