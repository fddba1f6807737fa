// The bell's place in the window: shown at the top right of the preset bar for an instance whose news
// feed runs, absent otherwise.
#include "EditorFixture.h"

#include <gtest/gtest.h>

namespace tessmark
{
namespace
{
TEST(NewsBellPlacement, ShownBesideThePresetBarOnlyWhileTheFeedRuns)
{
    for (const bool enabled : {false, true})
    {
        test::EditorFixture f;
        f.processor->newsFeedEnabled = enabled;
        f.open();
        f.tick();
        const auto& bell = f.window().getNewsBell();
        EXPECT_EQ(bell.isVisible(), enabled);
        if (enabled)
        {
            // Its left edge overlaps the delete button by 20 units, so the badge sits by the bell's glyph.
            EXPECT_EQ(bell.getBounds(), juce::Rectangle<int>(1017, 0, 80, 80));
            EXPECT_EQ(bell.helpText, "News");
            EXPECT_EQ(bell.bellFontSize, 24);
        }
    }
}
} // namespace
} // namespace tessmark
