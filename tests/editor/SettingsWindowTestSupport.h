#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace tessmark::test
{

/** Runs the message loop until `done` holds, at most a generous while; answers whether it held. Nothing
    here measures time: the bound only keeps a broken test from hanging. */
inline bool pumpUntil(const std::function<bool()>& done, int maxMilliseconds = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(maxMilliseconds);
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return true;
}

inline void pump(int milliseconds = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

/** The first component below `root` (depth first) of type T that `accept` takes. */
template <typename T> T* findChild(juce::Component& root, const std::function<bool(T&)>& accept = {})
{
    for (auto* child : root.getChildren())
    {
        if (auto* found = dynamic_cast<T*>(child); found != nullptr && (!accept || accept(*found)))
            return found;
        if (auto* deeper = findChild<T>(*child, accept))
            return deeper;
    }
    return nullptr;
}

inline juce::Button* findButton(juce::Component& root, const juce::String& text)
{
    return findChild<juce::Button>(root, [&](juce::Button& b) { return b.getButtonText() == text; });
}

/** A left click where the user would make it: through the window's peer at the middle of `target` (or
    at `local` in it), so whatever lies on top there takes it, and modal windows block it as they would. */
inline void click(juce::Component& target, std::optional<juce::Point<int>> local = {})
{
    auto* peer = target.getPeer();
    jassert(peer != nullptr);
    if (peer == nullptr)
        return;
    const auto at = peer->getComponent()
                        .getLocalPoint(&target, local.value_or(target.getLocalBounds().getCentre()))
                        .toFloat();
    const auto now = juce::Time::currentTimeMillis();
    const auto source = juce::MouseInputSource::InputSourceType::mouse;
    peer->handleMouseEvent(source, at, {}, juce::MouseInputSource::defaultPressure,
                           juce::MouseInputSource::defaultOrientation, now);
    peer->handleMouseEvent(source, at, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                           juce::MouseInputSource::defaultPressure,
                           juce::MouseInputSource::defaultOrientation, now + 1);
    peer->handleMouseEvent(source, at, {}, juce::MouseInputSource::defaultPressure,
                           juce::MouseInputSource::defaultOrientation, now + 2);
    pump(20);
}

/** Whether the combo box's menu offers the entry `id` as one the user can pick. */
inline bool isMenuEntryEnabled(juce::ComboBox& box, int id)
{
    for (juce::PopupMenu::MenuItemIterator it(*box.getRootMenu(), true); it.next();)
        if (it.getItem().itemID == id)
            return it.getItem().isEnabled;
    return false;
}

/** The message box open now, if any. */
inline juce::AlertWindow* openMessage()
{
    return dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
}

/** The text of a message box, as a screen reader reads it out after its title. */
inline juce::String messageText(juce::AlertWindow& message)
{
    const auto* label = findChild<juce::Label>(message);
    if (label == nullptr)
        return {};
    const auto lead = message.getName() + ". ";
    const auto text = label->getText();
    return text.startsWith(lead) ? text.substring(lead.length()) : text;
}

/** JUCE's own folder browser while it is open. */
inline juce::FileChooserDialogBox* openChooser()
{
    return dynamic_cast<juce::FileChooserDialogBox*>(juce::Component::getCurrentlyModalComponent());
}

/** Picks `folder` in the open browser and confirms, as the user would; false when none is open. */
inline bool chooseInBrowser(const juce::File& folder)
{
    auto* box = openChooser();
    if (box == nullptr)
        return false;
    auto* browser = findChild<juce::FileBrowserComponent>(*box);
    auto* open = findButton(*box, "Open");
    if (browser == nullptr || open == nullptr)
        return false;
    browser->setRoot(folder);
    pump();
    click(*open);
    return pumpUntil([] { return openChooser() == nullptr; });
}

inline bool cancelBrowser()
{
    auto* box = openChooser();
    auto* cancel = box != nullptr ? findButton(*box, "Cancel") : nullptr;
    if (cancel == nullptr)
        return false;
    click(*cancel);
    return pumpUntil([] { return openChooser() == nullptr; });
}

/** Saves a snapshot of `component` as a PNG in the screenshots folder. */
inline bool saveScreenshot(juce::Component& component, const juce::String& name,
                           const juce::String& subFolder = "settings")
{
    const auto folder = juce::File(KELVANE_SCREENSHOT_DIR).getChildFile(subFolder);
    folder.createDirectory();
    const auto file = folder.getChildFile(name + ".png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    const auto image = component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out);
}

} // namespace tessmark::test
