#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace tessmark
{

/** The size, in physical pixels, of the native window a host embedded the component's window in: on X,
    the parent of the peer's window. This is the area the host gives the plug-in, which can differ from
    what JUCE's wrapper made of it. Empty without a peer, an X display or a parent. */
std::optional<juce::Rectangle<int>> nativeParentArea(const juce::Component& embedded);

} // namespace tessmark
