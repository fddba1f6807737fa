#pragma once

#include <juce_core/juce_core.h>

namespace tessmark
{

/** Where a system install puts the factory bank: the package's folder first, then that of a
    `cmake --install` into /usr/local. */
constexpr const char* kSystemPresetBanks[] = {"/usr/share/kelvane/presets",
                                              "/usr/local/share/kelvane/presets"};

/** The first system bank that exists; a File() when none does. */
juce::File findSystemPresetBank();

/** Gives a presets folder the factory folders it lacks: each top-level folder of `bank` that is not in
    `presetsFolder` is copied there with its presets. A folder that is there already is left as the user
    keeps it (presets deleted from it stay deleted), and no file that exists is ever replaced, not even
    by another instance copying at the same moment. Returns the number of presets copied. */
int copyMissingFactoryFolders(const juce::File& bank, const juce::File& presetsFolder);

} // namespace tessmark
