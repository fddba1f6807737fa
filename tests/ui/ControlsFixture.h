#pragma once

#include "core/KelvaneAudioProcessor.h"
#include "core/ProcessorFixture.h"
#include "core/ScratchFolders.h"
#include "resources/Artwork.h"
#include "ui/FilmStripKnob.h"
#include "ui/KX_ControlContextualMenu.h"
#include "ui/KnobPopupEditorComponent.h"
#include "ui/MenuColourScheme.h"
#include "ui/PluginLookAndFeel.h"
#include "ui/TarnwellLookAndFeel.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

#include <functional>
#include <memory>
#include <vector>

namespace tessmark::test
{

/** Lets the message loop run: asynchronous menus, button clicks and value notifications arrive. */
inline void pumpMessages(int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

/** Runs the loop until the condition holds or a generous limit passes; true when it held. */
inline bool pumpUntil(const std::function<bool()>& condition, int limitMs = 3000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(limitMs);
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        pumpMessages(10);
    }
    return true;
}

/** A mouse event for a component, at a point in its own coordinates. */
inline juce::MouseEvent mouseEventFor(juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys mods, int clicks = 1,
                                      std::optional<juce::Point<float>> downPosition = {},
                                      bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                            &component, now, downPosition.value_or(position), now, clicks, dragged);
}

inline const juce::ModifierKeys leftButton{juce::ModifierKeys::leftButtonModifier};
inline const juce::ModifierKeys rightButton{juce::ModifierKeys::rightButtonModifier};
inline const juce::ModifierKeys controlLeftButton{juce::ModifierKeys::leftButtonModifier |
                                                  juce::ModifierKeys::ctrlModifier};
inline const juce::ModifierKeys shiftLeftButton{juce::ModifierKeys::leftButtonModifier |
                                                juce::ModifierKeys::shiftModifier};

/** A press and release on the centre of a component, without movement. */
inline void click(juce::Component& component, juce::ModifierKeys mods = leftButton)
{
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    component.mouseDown(mouseEventFor(component, centre, mods));
    component.mouseUp(mouseEventFor(component, centre, mods.withoutMouseButtons()));
}

/** A press, a vertical drag by dy units (negative: up) in steps, and the release. */
inline void drag(juce::Component& component, float dy, juce::ModifierKeys mods = leftButton)
{
    const auto start = component.getLocalBounds().getCentre().toFloat();
    component.mouseDown(mouseEventFor(component, start, mods));
    for (int step = 1; step <= 4; ++step)
        component.mouseDrag(mouseEventFor(
            component, start.translated(0.0f, dy * static_cast<float>(step) / 4.0f), mods, 1, start, true));
    component.mouseUp(
        mouseEventFor(component, start.translated(0.0f, dy), mods.withoutMouseButtons(), 1, start, true));
}

inline juce::File screenshotFolder()
{
    auto folder = juce::File(KELVANE_SCREENSHOT_DIR).getChildFile("ui");
    folder.createDirectory();
    return folder;
}

inline void saveScreenshot(const juce::Image& image, const juce::String& name)
{
    const auto file = screenshotFolder().getChildFile(name + ".png");
    file.deleteFile();
    juce::FileOutputStream stream(file);
    ASSERT_TRUE(stream.openedOk()) << file.getFullPathName();
    juce::PNGImageFormat().writeImageToStream(image, stream);
}

/** An opaque picture of part of the window, over the editor's background artwork as it shows there. */
inline juce::Image snapshot(juce::Component& window, juce::Rectangle<int> area, float scale = 1.0f)
{
    juce::Image image(juce::Image::ARGB, juce::roundToInt(area.getWidth() * scale),
                      juce::roundToInt(area.getHeight() * scale), true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    g.setOrigin(-area.getX(), -area.getY());
    g.drawImageAt(resources::background(), 0, 0);
    window.paintEntireComponent(g, false);
    return image;
}

/** Finds a component below `root` (depth first) that satisfies the test. */
inline juce::Component* findComponent(juce::Component& root,
                                      const std::function<bool(juce::Component&)>& test)
{
    for (auto* child : root.getChildren())
    {
        if (test(*child))
            return child;
        if (auto* found = findComponent(*child, test))
            return found;
    }
    return nullptr;
}

inline bool hasRole(juce::Component& c, juce::AccessibilityRole role)
{
    auto* handler = c.getAccessibilityHandler();
    return handler != nullptr && handler->getRole() == role;
}

/** The open popup menu inside the window, if there is one. */
inline juce::Component* openMenu(juce::Component& window)
{
    return findComponent(window,
                         [](juce::Component& c) { return hasRole(c, juce::AccessibilityRole::popupMenu); });
}

/** A menu row by its text. */
inline juce::AccessibilityHandler* menuItem(juce::Component& menu, const juce::String& text)
{
    auto* item = findComponent(menu,
                               [&](juce::Component& c) {
                                   return hasRole(c, juce::AccessibilityRole::menuItem) &&
                                          c.getAccessibilityHandler()->getTitle() == text;
                               });
    return item != nullptr ? item->getAccessibilityHandler() : nullptr;
}

/** A bare X server has no window manager, so atoms such as WM_PROTOCOLS do not exist yet and JUCE's
    window set-up sends None for them. JUCE installs a forgiving X error handler only in standalone
    applications; in this test program Xlib's default handler would end the process on that error. */
inline void tolerateBareXServer()
{
    static const bool installed = []
    {
        using Handler = int (*)(void*, void*);
        using SetHandler = Handler (*)(Handler);
        void* library = dlopen("libX11.so.6", RTLD_LAZY);
        if (library == nullptr)
            return false;
        auto* set = reinterpret_cast<SetHandler>(dlsym(library, "XSetErrorHandler"));
        if (set == nullptr)
            return false;
        set([](void*, void*) { return 0; });
        return true;
    }();
    (void)installed;
}

/** The editor window as far as the controls see it: 1300 x 896 units with the window's look and feel
    and colour scheme, on the desktop of the test's X server (so that focus and accessibility work), and
    a real processor whose parameters the controls are bound to. Settings and presets go to a scratch
    folder. */
class ControlsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = makePreparedProcessor();
        window.setLookAndFeel(&mainLookAndFeel);
        // The editor's order: both schemes in the window colours, then the window's final dark and light.
        applyMenuColourScheme(mainLookAndFeel, juce::Colour(0xff313030), juce::Colour(0xffececec));
        applyMenuColourScheme(labelLookAndFeel, juce::Colour(0xff313030), juce::Colour(0xffececec), 0xf2,
                              MenuColourRows::withoutHeaderAndEditorText);
        applyMenuColourScheme(mainLookAndFeel, juce::Colour(0xff1b1b1b), juce::Colour(0xffe1e1e3));
        window.setBounds(0, 0, 1300, 896);
        tolerateBareXServer();
        window.setOpaque(true);
        window.addToDesktop(0);
        window.setVisible(true);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages(20);
        knobs.clear();
        window.removeFromDesktop();
        window.setLookAndFeel(nullptr);
    }

    /** A knob made as the editor window makes it, at its place in the layout. */
    FilmStripKnob& addKnob(int parameterIndex, juce::Point<int> position = {600, 226},
                           const juce::Image& strip = resources::knobStrip())
    {
        auto& parameter = processor->getParameter(parameterIndex);
        auto knob = std::make_unique<FilmStripKnob>(strip, &parameter);
        window.addAndMakeVisible(*knob);
        knob->setName(parameter.getParameterID());
        knob->setSliderStyle(juce::Slider::RotaryVerticalDrag);
        knob->setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        knob->setRange(0.0, 1.0, 0.0);
        knob->setDoubleClickReturnValue(true, parameter.getDefaultValue(), juce::ModifierKeys::altModifier);
        knob->setBounds(position.x, position.y, knob->frameWidth, knob->frameHeight);
        knob->setValue(parameter.getValue(), juce::dontSendNotification);
        knob->popupParent = &window;
        knob->popupEditor = std::make_unique<FilmStripKnob::KnobPopupEditorComponent>(window, *knob);
        window.addChildComponent(*knob->popupEditor);
        knob->contextMenuEnabled = true;
        knobs.push_back(std::move(knob));
        return *knobs.back();
    }

    /** What the editor's periodic update does for a knob. */
    static void followParameter(FilmStripKnob& knob)
    {
        knob.setValue(knob.getBoundParameter().getValue(), juce::dontSendNotification);
    }

    ScopedSettingsRoot settingsRoot;
    std::unique_ptr<KelvaneAudioProcessor> processor;
    pluginLookAndFeel mainLookAndFeel;
    TarnwellLookAndFeel labelLookAndFeel;
    juce::Component window;
    std::vector<std::unique_ptr<FilmStripKnob>> knobs;
};

} // namespace tessmark::test
