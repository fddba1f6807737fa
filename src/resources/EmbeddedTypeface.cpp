#include "resources/EmbeddedTypeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace tessmark::resources
{

namespace
{
/** One FreeType library for the embedded faces of the process. */
FT_Library library()
{
    struct Library
    {
        Library()
        {
            if (FT_Init_FreeType(&handle) != 0)
                handle = nullptr;
        }
        ~Library()
        {
            if (handle != nullptr)
                FT_Done_FreeType(handle);
        }
        FT_Library handle = nullptr;
    };
    static Library instance;
    return instance.handle;
}

/** Font units to the typeface's units (ascent plus descent is 1), y downwards. FreeType ends each
    contour with a line back to its start; that line is left to closeSubPath, as JUCE's own faces do. */
struct OutlineSink
{
    juce::Path& path;
    float scale;
    juce::Point<float> start;
    bool lineWaiting = false;
    juce::Point<float> lineEnd;

    juce::Point<float> point(const FT_Vector* v) const
    {
        return {static_cast<float>(v->x) * scale, -static_cast<float>(v->y) * scale};
    }
    void drawWaitingLine()
    {
        if (lineWaiting)
            path.lineTo(lineEnd);
        lineWaiting = false;
    }
    void closeContour()
    {
        if (lineWaiting && lineEnd != start)
            path.lineTo(lineEnd);
        lineWaiting = false;
        if (!path.isEmpty())
            path.closeSubPath();
    }
    static OutlineSink& of(void* user) { return *static_cast<OutlineSink*>(user); }

    static int moveTo(const FT_Vector* to, void* user)
    {
        auto& sink = of(user);
        sink.closeContour();
        sink.start = sink.point(to);
        sink.path.startNewSubPath(sink.start);
        return 0;
    }
    static int lineTo(const FT_Vector* to, void* user)
    {
        auto& sink = of(user);
        sink.drawWaitingLine();
        sink.lineWaiting = true;
        sink.lineEnd = sink.point(to);
        return 0;
    }
    static int conicTo(const FT_Vector* control, const FT_Vector* to, void* user)
    {
        auto& sink = of(user);
        sink.drawWaitingLine();
        sink.path.quadraticTo(sink.point(control), sink.point(to));
        return 0;
    }
    static int cubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
    {
        auto& sink = of(user);
        sink.drawWaitingLine();
        sink.path.cubicTo(sink.point(control1), sink.point(control2), sink.point(to));
        return 0;
    }
};
} // namespace

struct EmbeddedTypeface::Face
{
    FT_Face handle = nullptr;
    ~Face()
    {
        if (handle != nullptr)
            FT_Done_Face(handle);
    }
};

EmbeddedTypeface::EmbeddedTypeface(const void* data, size_t size) : face(std::make_unique<Face>())
{
    if (library() == nullptr || FT_New_Memory_Face(library(), static_cast<const FT_Byte*>(data),
                                                   static_cast<FT_Long>(size), 0, &face->handle) != 0)
    {
        face->handle = nullptr;
        return;
    }
    auto* f = face->handle;
    if (FT_Select_Charmap(f, FT_ENCODING_UNICODE) != 0 && f->num_charmaps > 0)
        FT_Set_Charmap(f, f->charmaps[0]);
    const auto height = static_cast<float>(f->ascender - f->descender);
    setCharacteristics(f->family_name, f->style_name,
                       height > 0.0f ? static_cast<float>(f->ascender) / height : 0.8f, L' ');
}

EmbeddedTypeface::~EmbeddedTypeface() = default;

bool EmbeddedTypeface::loadGlyphIfPossible(juce::juce_wchar character)
{
    const juce::ScopedLock lock(faceLock);
    auto* f = face->handle;
    if (f == nullptr)
        return false;
    // A character the file lacks gets its "missing" glyph (0), as with JUCE's own faces: nothing
    // then looks through the system's fonts.
    const auto glyph = FT_Get_Char_Index(f, static_cast<FT_ULong>(character));
    if (FT_Load_Glyph(f, glyph,
                      FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING) !=
            0 ||
        f->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;

    const float scale = 1.0f / static_cast<float>(f->ascender - f->descender);
    juce::Path shape;
    OutlineSink sink{shape, scale, {}, false, {}};
    const FT_Outline_Funcs funcs{
        &OutlineSink::moveTo, &OutlineSink::lineTo, &OutlineSink::conicTo, &OutlineSink::cubicTo, 0, 0};
    if (FT_Outline_Decompose(&f->glyph->outline, &funcs, &sink) != 0)
        return false;
    sink.closeContour();
    // The embedded files carry their kerning, if any, in OpenType tables that FreeType's kerning call
    // does not read, so, as with JUCE's own faces from these files, there is none to add.
    addGlyph(character, shape, static_cast<float>(f->glyph->metrics.horiAdvance) * scale);
    return true;
}

} // namespace tessmark::resources
