#include "core/KelvaneAudioProcessor.h"
#include "editor/WindowManagerAtoms.h"

namespace
{
// JUCE's plug-in wrappers start a message thread that opens the display (and looks up the window
// manager's atoms) as soon as a host asks the loaded library for anything, so this runs when the
// library is loaded.
[[maybe_unused]] const bool atomsInterned = (tessmark::internWindowManagerAtoms(), true);
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new tessmark::KelvaneAudioProcessor();
}
