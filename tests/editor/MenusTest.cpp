// Every popup menu of the editor (algorithm, preset, logo, a knob's lock menu) opens in the panel's look
// and is readable at every editor size; the algorithm menu marks the current algorithm.
#include "EditorFixture.h"
#include "SettingsWindowTestSupport.h"
#include "editor/EditorLayout.h"
#include "ui/KX_ControlContextualMenu.h"

using namespace tessmark;
using namespace tessmark::test;
using namespace tessmark::editorlayout;

namespace
{
// A component without an accessibility handler counts as having no role.
bool hasRole(juce::Component& c, juce::AccessibilityRole role)
{
    auto* handler = c.getAccessibilityHandler();
    return handler != nullptr && handler->getRole() == role;
}

// The open popup is found by its popupMenu accessibility role anywhere under the window, or null
// if none is open.
juce::Component* openMenu(juce::Component& window)
{
    return findChild<juce::Component>(window, [](juce::Component& c)
                                      { return hasRole(c, juce::AccessibilityRole::popupMenu); });
}

juce::Array<juce::Component*> menuRows(juce::Component& menu)
{
    juce::Array<juce::Component*> rows;
    // A std::function is used because a lambda cannot call itself by name; children are searched
    // after a row is added, so rows nested inside other components are also found.
    std::function<void(juce::Component&)> collect = [&](juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (hasRole(*child, juce::AccessibilityRole::menuItem))
                rows.add(child);
            collect(*child);
        }
    };
    collect(menu);
    return rows;
}

struct MenuCase
{
    const char* name;
    std::function<void(KX_Kelvane_Window&)> open;
};
} // namespace

TEST(EditorMenus, EveryMenuIsReadableAtEverySizeAndTheAlgorithmMenuMarksTheCurrentOne)
{
    // The presets lie in several folders, so the preset menu has submenus to show.
    EditorFixture f({{"00 Init/00 - INIT.aup", 50.0f},
                     {"Halls/Concert Hall.aup", 30.0f},
                     {"Halls/Small Hall.aup", 20.0f},
                     {"Plates/Vocal Plate.aup", 25.0f},
                     {"Rooms/Drum Room.aup", 15.0f}});
    auto& editor = f.open();
    editor.addToDesktop(0);
    editor.setVisible(true);
    // PLATE 2 is chosen so that the check below sees the algorithm menu mark something other than
    // the default algorithm.
    f.processor->getParameter(kType).setValueNotifyingHost(
        f.processor->getParameter(kType).getRange().convertTo0to1(static_cast<float>(kPlate2)));
    f.tick();

    const MenuCase menus[] = {
        {"algorithm", [](KX_Kelvane_Window& w) { w.getAlgoMenu().showPopup(); }},
        {"preset", [](KX_Kelvane_Window& w) { w.getPresetMenu().showPopup(); }},
        {"logo", [](KX_Kelvane_Window& w) { w.getLogoMenu().showPopup(); }},
        {"lock", [](KX_Kelvane_Window& w) { w.getKnob(7).contextMenu->show(); }},
    };

    for (const int width : {433, 650, 975})
    {
        const auto size = constrainToLimits({width, 0});
        editor.setSize(size.width, size.height);
        for (const auto& m : menus)
        {
            SCOPED_TRACE(juce::String(m.name) + " at " + juce::String(width));
            auto& window = f.window();
            m.open(window);
            // The popup appears asynchronously, so the message loop is pumped until it can be
            // found.
            ASSERT_TRUE(pumpUntil([&] { return openMenu(window) != nullptr; }));
            auto* menu = openMenu(window);
            EXPECT_EQ(menu->getParentComponent(), &window) << "opens inside the editor and scales with it";
            EXPECT_TRUE(window.getLocalBounds().contains(menu->getBoundsInParent()));

            // The text of every row, as the row draws it, is at least 13 px at the smallest size.
            const auto rows = menuRows(*menu);
            ASSERT_FALSE(rows.isEmpty());
            auto& look = menu->getLookAndFeel();
            for (auto* row : rows)
            {
                // The text is taken as the smaller of the look's popup font and the row height
                // divided by 1.3, then scaled by 433 / kBaseWidth, the smallest editor's scale.
                const float fontHeight = juce::jmin(look.getPopupMenuFont().getHeight(),
                                                    static_cast<float>(row->getHeight()) / 1.3f);
                EXPECT_GE(fontHeight * (433.0f / kBaseWidth), 13.0f)
                    << row->getAccessibilityHandler()->getTitle();
            }

            if (juce::String(m.name) == "algorithm")
            {
                juce::StringArray checked;
                for (auto* row : rows)
                    if (row->getAccessibilityHandler()->getCurrentState().isChecked())
                        checked.add(row->getAccessibilityHandler()->getTitle());
                // Exactly one row may be checked, the one for the current algorithm.
                EXPECT_EQ(checked, juce::StringArray("PLATE 2"));
            }

            pump(60);
            EXPECT_TRUE(
                saveScreenshot(editor, "menu-" + juce::String(m.name) + "-" + juce::String(width), "menus"));
            // Each menu is dismissed and waited on before the next opens, or openMenu could find
            // the previous one.
            juce::PopupMenu::dismissAllActiveMenus();
            ASSERT_TRUE(pumpUntil([&] { return openMenu(window) == nullptr; }));
            pump(30);
        }
    }
}
