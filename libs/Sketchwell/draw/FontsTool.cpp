/*
 * Makes a text shape, plain or bar code, with its reference point at the given place, or nothing
 * while the text is empty.
 */
#include "FontsTool.h"

#include "Fonts.h"

std::unique_ptr<CBaseShape> CFontsTool::MakeShape(const tagPOINTF& d) const
{
    if (m_strText.IsEmpty())
        return nullptr;
    auto text = std::make_unique<CFonts>();
    FONTS_PAR fp;
    fp.nTextKind = m_bBarcode ? TEXT_KIND_BARCODE : TEXT_KIND_NORMAL;
    text->SetFonts(m_strText, 0, L"DejaVu Sans", fp, CODEBAR_PAR(), VARTEXT_PAR());
    text->InitRefPoint(d.x, d.y);
    return text;
}
