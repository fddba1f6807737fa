#include "core/AtomicFile.h"

#include <cstdio>

namespace tessmark
{

bool writeFileAtomically(const juce::File& target, const void* data, size_t numBytes)
{
    if (target == juce::File() || target.isDirectory() || !target.getParentDirectory().isDirectory())
        return false;

    // Hidden and with an extension of its own, so a left-over never shows up as a preset.
    const auto temporary =
        target.getSiblingFile("." + target.getFileName() + ".tmp-" + juce::Uuid().toString());

    bool written = false;
    {
        juce::FileOutputStream out(temporary);
        if (out.openedOk())
        {
            written = out.write(data, numBytes);
            out.flush(); // fsync: the rename must not reach the disk before the data
            written = written && out.getStatus().wasOk();
        }
    }

    if (written)
    {
#if JUCE_WINDOWS
        written = temporary.replaceFileIn(target);
#else
        // rename(2) replaces the target in one step; File::moveFileTo deletes it first.
        written =
            std::rename(temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
#endif
    }

    if (!written)
        temporary.deleteFile();
    return written;
}

bool writeXmlAtomically(const juce::XmlElement& element, const juce::File& target)
{
    const auto text = element.toString(juce::XmlElement::TextFormat{});
    return writeFileAtomically(target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

} // namespace tessmark
