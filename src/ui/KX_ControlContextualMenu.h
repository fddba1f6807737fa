#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessmark
{
class KX_FloatParameterBase;

/** The right-click menu of a control: lock its parameter, or ask for every lock to be cleared. It paints
    nothing and has no size; it exists to own the menu logic and to be a safe target for the menu's
    asynchronous result (dropped if the holder is gone by then). A locked parameter keeps its value over
    state and preset loads and randomising; the owner mirrors the flags into the processor. */
class KX_ControlContextualMenu : public juce::Component
{
public:
    enum ItemId
    {
        lockItem = 1,
        unlockAllItem = 2,
    };

    explicit KX_ControlContextualMenu(KX_FloatParameterBase* parameter);
    ~KX_ControlContextualMenu() override;

    /** Opens the menu asynchronously on the holder's parent (the control). */
    void show();
    /** What choosing an item does (0: dismissed). */
    void handleMenuResult(int itemId);

    /** Clears the lock flag of every holder's parameter and every request, if any holder asked for it
        ("Unlock All"); true when it did. For the owner's periodic update. */
    static bool applyUnlockAllRequests(const juce::Array<KX_ControlContextualMenu*>& holders);

    KX_FloatParameterBase* const parameter;
    bool unlockAllRequested = false;

private:
    bool menuOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KX_ControlContextualMenu)
};

} // namespace tessmark
