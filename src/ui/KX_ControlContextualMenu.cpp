#include "ui/KX_ControlContextualMenu.h"

#include "core/KX_NewFloatParameter.h"

namespace tessmark
{
namespace
{
void menuFinished(int result, KX_ControlContextualMenu* holder)
{
    if (holder != nullptr) // null when the holder went while the menu was open
        holder->handleMenuResult(result);
}
} // namespace

KX_ControlContextualMenu::KX_ControlContextualMenu(KX_FloatParameterBase* boundParameter)
    : parameter(boundParameter)
{
    setInterceptsMouseClicks(false, false);
    setAccessible(false);
}

KX_ControlContextualMenu::~KX_ControlContextualMenu()
{
    // JUCE leaves a menu open when its target goes; close ours (it is the one open then, menus being
    // modal) rather than leave it pointing at nothing.
    if (menuOpen)
        juce::PopupMenu::dismissAllActiveMenus();
}

void KX_ControlContextualMenu::show()
{
    if (parameter == nullptr)
        return;

    juce::PopupMenu menu;
    menu.setLookAndFeel(&getLookAndFeel());
    // Named as the control is (Param 1 as "Size" for the Room), where the control has a name of its own.
    auto* control = getParentComponent();
    const auto name =
        control != nullptr && control->getTitle().isNotEmpty() ? control->getTitle() : parameter->getName(255);
    menu.addSectionHeader("Parameter: " + name);
    menu.addSeparator();
    menu.addItem(lockItem, "Lock parameter", true, parameter->isLocked());
    menu.addItem(unlockAllItem, "Unlock All", true, false);

    auto options = juce::PopupMenu::Options();
    if (control != nullptr)
        options = options.withTargetComponent(control);
    menuOpen = true;
    menu.showMenuAsync(options, juce::ModalCallbackFunction::forComponent(menuFinished, this));
}

void KX_ControlContextualMenu::handleMenuResult(int itemId)
{
    menuOpen = false;
    if (parameter == nullptr)
        return;
    if (itemId == lockItem)
        parameter->setLocked(!parameter->isLocked());
    else if (itemId == unlockAllItem)
        unlockAllRequested = true;
}

bool KX_ControlContextualMenu::applyUnlockAllRequests(const juce::Array<KX_ControlContextualMenu*>& holders)
{
    bool requested = false;
    for (const auto* holder : holders)
        requested = requested || (holder != nullptr && holder->unlockAllRequested);
    if (!requested)
        return false;

    for (auto* holder : holders)
    {
        if (holder == nullptr)
            continue;
        if (holder->parameter != nullptr)
            holder->parameter->setLocked(false);
        holder->unlockAllRequested = false;
    }
    return true;
}

} // namespace tessmark
