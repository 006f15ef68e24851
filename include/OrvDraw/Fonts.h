// CFonts: a text (kind 13): plain text outlined from the system's fonts,
// a barcode or 2-D code, or a variable text; placed by an affine map.
#pragma once

#include "CodebarPar.h"
#include "FilledPars.h"
#include "FilledShape.h"
#include "FontsChar.h"
#include "FontsPar.h"
#include "GlyphCache.h"
#include "ParamShape.h"
#include "VartextPar.h"

#include <QVarLengthArray>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class CFonts : public CParamShape {
public:
    CFonts() = default;
    CBaseShape* Clone() const override { return new CFonts(*this); }
    int GetShapeKind() const override { return CAD_SHAPE_TEXT; }
    CString GetTypeName() const override { return L"Text"; }
    bool Save(CShapeArchiveOut& ar) const override;
    bool Read(CShapeArchiveIn& ar) override;
    void TransformBy(const QTransform& t) override;
    QPainterPath GetPath() const override;
    void DrawToGraphics(Gdiplus::Graphics* g, const Gdiplus::Color& color, float penWidth) const override;
    void GetFlattenPathPoints(std::vector<std::vector<tagPOINTF>>& out, double tol = 0.01) const override;
    ~CFonts() override;
    bool IsMe(const tagPOINTF& pt, double tol = SHAPE_HIT_TOLERANCE) const override;
    CBaseShape* ToBezier() const override;
    bool FillShape(const FILLED_PARS& par) override { return SetFontFill(par, true, true); }

    void GetFonts(CString& text, int& nValue, CString& font, FONTS_PAR& fp, CODEBAR_PAR& cp, VARTEXT_PAR& vp) const;
    // Sets everything and lays the text out again with its bottom-left at the reference point.
    void SetFonts(const CString& text, int nValue, const CString& font, const FONTS_PAR& fp, const CODEBAR_PAR& cp,
                  const VARTEXT_PAR& vp, int nChar = 0, int bRebuild = 1, bool bKeepPos = false);
    void FreeAll();
    // Puts the text's reference point (bottom-left of its layout) at (x, y).
    void InitRefPoint(float x, float y);
    bool SetFontFill(const FILLED_PARS& par, bool bFill, bool bRebuild);
    void DeleteFill();
    bool GetFillParam(FILLED_PARS& par) const override
    {
        par = m_fillPar;
        return m_bHasFill != 0;
    }
    // A variable text steps its serial numbers and lays itself out again.
    bool UpdateToNextShape() override;
    // Changes the variable text's parts in place and lays it out again; edit
    // returns the text the parts now make (as VARTEXT_PAR::GetText does).
    // For texts stepped one after another (array copies): no settings are
    // copied and no part makes its text twice. before, a text of the same
    // settings laid out last (the copy before), lends the glyphs that stand
    // where they stood in it (a serial's unchanged digits).
    template <class Edit>
    void EditVarParts(Edit&& edit, const CFonts* before = nullptr)
    {
        CString text = edit(m_vp);
        SetVarPartsText(std::move(text), before);
    }
    void GetFlattenPathArrays(std::vector<std::vector<tagPOINTF>>& out, double tol) const
    {
        GetFlattenPathPoints(out, tol);
    }
    // Characters with their outlines in the text's own frame (name = the character).
    const std::vector<FONTSCHAR>& GetChars() const;
    // The filled shapes that hatch this text (owned by the text).
    std::vector<CFilledShape*> GetFillShapes() const;
    // Dots inside the glyphs on a grid of an eighth of the text height: the
    // marks of a dot-matrix text.
    void GetMatricPoints(std::vector<tagPOINTF>& pts) const;
    int GetTextKind() const { return m_fp.nTextKind; }
    // The arc text's radius; laid out again where it stands.
    void SetArcRadius(double radius);
    // A bar code's bars (or, inverse, the box around them) as the lines that
    // fill them, in drawing coordinates: marked as they are shown.
    std::vector<QPolygonF> GetCodeHatch() const;
    bool GetArcPath(tagPOINTF& centre, double& radius, double& angle) const override;
    // Makes the text an arc text about centre and lays it out again.
    bool SetArcPath(const tagPOINTF& centre, double radius, double angle) override;
    // A text given by its character outlines in drawing coordinates (image
    // library): the outline is taken as it is, not laid out from a font.
    void SetImported(const std::vector<FONTSCHAR>& chars, const std::vector<tagPOINTF>& fourPoints, float x, float y,
                     const CString& text, const CString& fontType);
    bool ExportXmlToBuff(tagXmlBuff* buff) const override;
    bool IsVarText() const { return m_vp.nMode != 0; }
    const VARTEXT_PAR& GetVartextPar() const { return m_vp; }
    // A mark of it was refused: its text-file and database parts read their
    // sources again before the next mark (TEXT_BASE_PAR::bReadAgain); the
    // text shown stays until then. True when it has such a part.
    bool ForgetSourceValues();
    CString GetText() const { return m_strText; }
    // The text as laid out (a variable text's parts joined), what a mark writes.
    CString GetShownText() const { return m_strShown; }
    // Last layout or barcode error (empty when fine).
    CString GetLastError() const { return m_strError; }

    int m_bHasFill = 0;
    FILLED_PARS m_fillPar;
    int m_nMatrixPoints = 0;  // marked as the dots of GetMatricPoints
    short m_nMatrixOutline = 0;
    int m_nSplitCount = 0;  // marks up to this count go with the text's pen, the rest with the second pen
    short m_nFixedCount = 0;
    BYTE m_nSecondPen = 0;
    // A barcode and its inverse copy: set on both, each naming the other;
    // a copy of either starts unpaired.
    int m_nInversePair = 0;
    GUID m_guidInversePair{};

protected:
    CFonts(const CFonts& o);
    QPainterPath LocalPath() const override;

private:
    void Layout();
    // Lays out m_strShown.
    void LayoutShown(const CFonts* before = nullptr);
    // Makes the outline of a text whose layout waits (see m_bLayoutDue).
    void LayoutIfDue() const;
    void SetVarPartsText(CString text, const CFonts* before);
    void RebuildFill();
    void RebuildCodeHatch();
    QPainterPath LayoutText(const CFonts* before);
    // The kept glyphs joined into one outline, as the layout placed them.
    QPainterPath JoinGlyphs() const;
    QPainterPath LayoutBarcode();
    CString m_strText;
    int m_nValue = 0;
    CString m_strFont = L"DejaVu Sans";
    FONTS_PAR m_fp;
    CODEBAR_PAR m_cp;
    VARTEXT_PAR m_vp;
    std::vector<FONTSCHAR> m_vecChars;  // empty while m_glyphs holds the characters
    // The outline in the text's frame; empty while m_glyphs holds it.
    QPainterPath m_local;
    // A text laid out from kept glyphs holds the placed glyphs (shared with
    // the glyph cache), not their joined outline nor its own characters:
    // each copy of a stepped serial then shares the digits' outlines and
    // points with the others instead of writing its own; the outline is
    // joined where it is asked for (mapped into place in one go) and the
    // characters are made once, when first read, and shared by the clones.
    struct tagGlyphOutline {
        QVarLengthArray<std::shared_ptr<const CGlyphCache::CFace::tagPlaced>, 8> glyphs;
        QVarLengthArray<wchar_t, 8> names;  // the character of each glyph
        int elements = 0;                   // room for the joined outline
        // Glyphs on straight lines: the numbers each was found by (its
        // move along the line and the line's move), and the scales.
        QVarLengthArray<std::array<double, 3>, 8> at;
        double sx = 0, sy = 0;
        mutable std::once_flag made;
        mutable std::vector<FONTSCHAR> chars;
        const std::vector<FONTSCHAR>& Chars() const;
    };
    std::shared_ptr<const tagGlyphOutline> m_glyphs;
    // Set while a stepped text (an array copy) waits for its layout: the
    // outline is made when first asked for (drawn, marked, saved, measured),
    // on whichever thread asks, once, as the layout would have made it then.
    // Until then the outline, the characters and m_glyphs are empty.
    mutable std::atomic<bool> m_bLayoutDue{false};
    std::vector<std::unique_ptr<CFilledShape>> m_vecFillShapes;
    std::vector<QPolygonF> m_vecCodeHatch;  // in the text's own frame
    CString m_strShown;
    CString m_strError;
    // The font's glyphs, found once for the font's name and style (copies
    // share it): laying out again looks no name up.
    std::shared_ptr<CGlyphCache::CFace> m_face;
};

// Everything GetFonts hands out, read at once (for a SetFonts with changes).
struct tagFontsData {
    explicit tagFontsData(const CFonts& t) { t.GetFonts(text, value, font, fp, cp, vp); }
    CString text, font;
    int value = 0;
    FONTS_PAR fp;
    CODEBAR_PAR cp;
    VARTEXT_PAR vp;
};
