#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace tessmark::resources
{

/** A typeface read from a font file held in memory, its glyphs loaded as they are first drawn.

    JUCE's own typefaces from memory go through its list of the system's fonts, which reads every font
    file installed before it makes the first one: on a machine with a few thousand fonts that is most of
    an editor's first opening. This one asks FreeType for the embedded file alone. A character the file
    lacks is drawn with the file's "missing" glyph, as with JUCE's faces from memory. */
class EmbeddedTypeface : public juce::CustomTypeface
{
public:
    /** The data must outlive the typeface (the embedded fonts are static). */
    EmbeddedTypeface(const void* data, size_t size);
    ~EmbeddedTypeface() override;

    bool loadGlyphIfPossible(juce::juce_wchar character) override;

private:
    struct Face;
    std::unique_ptr<Face> face;
    juce::CriticalSection faceLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EmbeddedTypeface)
};

} // namespace tessmark::resources
