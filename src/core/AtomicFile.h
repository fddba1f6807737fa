#pragma once

#include <juce_core/juce_core.h>

namespace tessmark
{

/** Writes a whole file or nothing: the bytes go to a hidden sibling first, are flushed to disk and then
    renamed over the target, so a crash or a second instance writing at the same time never leaves a
    truncated file, and a failed write leaves the previous file as it was. */
bool writeFileAtomically(const juce::File& target, const void* data, size_t numBytes);

/** The element as our XML files are written (default header, line wrap 60, "\r\n"), atomically. */
bool writeXmlAtomically(const juce::XmlElement& element, const juce::File& target);

} // namespace tessmark
