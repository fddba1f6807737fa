#pragma once

#include "core/KelvaneAudioProcessor.h"
#include "core/ScratchFolders.h"
#include "core/StateTestSupport.h"
#include "editor/KelvaneAudioProcessorEditor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace tessmark::test
{

/** Runs the message loop for a while, as a host would between its own calls. */
inline void pumpMessages(int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

/** A mouse event from the main mouse source, as a component receives it. */
inline juce::MouseEvent mouseEvent(juce::Component& component, juce::Point<float> position,
                                   juce::ModifierKeys mods = {}, juce::Point<float> downPosition = {},
                                   int clicks = 1, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                            &component, now, downPosition, now, clicks, dragged);
}

/** A left-button drag from the component's centre by (dx, dy). */
inline void drag(juce::Component& component, float dx, float dy)
{
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    component.mouseDown(mouseEvent(component, centre, left, centre));
    for (int step = 1; step <= 4; ++step)
        component.mouseDrag(
            mouseEvent(component, centre + juce::Point<float>(dx, dy) * (static_cast<float>(step) / 4.0f),
                       left, centre, 1, true));
    const auto end = centre + juce::Point<float>(dx, dy);
    component.mouseUp(mouseEvent(component, end, {}, centre, 1, true));
}

/** What a host sees of the processor: values set and gestures begun and ended, per parameter. */
struct HostRecorder : juce::AudioProcessorListener
{
    struct Event
    {
        char kind; // 'b'egin, 'v'alue, 'e'nd
        int index;
    };
    std::vector<Event> events;

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        events.push_back({'v', index});
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        events.push_back({'b', index});
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        events.push_back({'e', index});
    }

    /** "b v v e" style summary of one parameter's events. */
    juce::String of(int index) const
    {
        juce::StringArray kinds;
        for (const auto& e : events)
            if (e.index == index && (kinds.isEmpty() || e.kind != 'v' || kinds[kinds.size() - 1] != "v"))
                kinds.add(juce::String::charToString(static_cast<juce::juce_wchar>(e.kind)));
        return kinds.joinIntoString(" ");
    }
};

/** A processor with its own settings and presets folder, and its editor as a host opens it. */
struct EditorFixture
{
    ScopedSettingsRoot root;
    std::unique_ptr<KelvaneAudioProcessor> processor;
    std::unique_ptr<KelvaneAudioProcessorEditor> editor;

    /** Presets as (relative path, Mix in per cent). */
    explicit EditorFixture(std::initializer_list<std::pair<const char*, float>> presets = {})
    {
        for (const auto& [path, mix] : presets)
            writePreset(root.presetsFolder().getChildFile(path),
                        "presetName=\"" + juce::File(path).getFileNameWithoutExtension() +
                            "\" majorVersion=\"1\" minorVersion=\"5\" Type=\"1\" Mix=\"" +
                            juce::String(mix / 100.0f) + "\"");
        processor = std::make_unique<KelvaneAudioProcessor>();
    }
    ~EditorFixture()
    {
        editor.reset();
        pumpMessages(10);
    }

    KelvaneAudioProcessorEditor& open()
    {
        editor.reset(dynamic_cast<KelvaneAudioProcessorEditor*>(processor->createEditor()));
        return *editor;
    }
    void close()
    {
        editor.reset();
        pumpMessages(10);
    }

    KX_Kelvane_Window& window() { return editor->getWindow(); }
    void tick() { editor->tick(); }
    float value(int index) const { return processor->getParameter(index).getValue(); }
    KX_PresetMenu& presetMenu() { return window().getPresetMenu(); }
    juce::String presetText() { return presetMenu().getText(); }
    bool modified() const { return processor->getSettings().presetModified; }

    /** The open alert or dialog, if any. */
    static juce::Component* modalComponent()
    {
        return juce::Component::getNumCurrentlyModalComponents() > 0
                   ? juce::Component::getCurrentlyModalComponent(0)
                   : nullptr;
    }
    /** Answers the open alert: OK (1) or Cancel (0). */
    static bool answer(int result)
    {
        auto* alert = dynamic_cast<juce::AlertWindow*>(modalComponent());
        if (alert == nullptr)
            return false;
        alert->exitModalState(result);
        pumpMessages(20);
        return true;
    }
};

} // namespace tessmark::test
