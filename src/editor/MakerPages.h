#pragma once

#include "editor/EditorLayout.h"

#include <juce_core/juce_core.h>

// One base address for every page the logo menu opens; the build may point it elsewhere.
#ifndef KELVANE_MAKER_SITE
#define KELVANE_MAKER_SITE "https://tessmark.example"
#endif

namespace tessmark::makerpages
{
struct Page
{
    int menuId;
    const char* path;
};
constexpr Page kPages[] = {
    {editorlayout::kVisitWebsite, "/"},
    {editorlayout::kOpenManual, "/manuals/Tessmark_Kelvane_Manual.pdf"},
    {editorlayout::kYouTube, "/youtube"},
    {editorlayout::kFacebookPage, "/facebook"},
    {editorlayout::kFacebookGroup, "/facebook-group"},
};

/** The address a logo-menu entry opens; empty for entries that open no page. */
inline juce::String addressFor(int menuId)
{
    for (const auto& page : kPages)
        if (page.menuId == menuId)
            return juce::String(KELVANE_MAKER_SITE) + page.path;
    return {};
}
} // namespace tessmark::makerpages
