#include "Fonts.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QString>

#include <cmath>
#include <cstring>
#include <memory>

#include "BarcodeEncoder.h"
#include "BezierCurve.h"
#include "DrawModule.h"
#include "FilledShape.h"
#include "GCodeContext.h"
#include "GlyphCache.h"
#include "GroupShape.h"
#include "ShapeArchive.h"
#include "ShapeGeometry.h"
#include "ShapeXml.h"

namespace {
// Glyphs are laid out at this size and scaled to millimetres.
constexpr double kLayoutPixels = 200.0;
constexpr uint32_t kMaxChars = 1u << 20;  // characters of a text in the document file
}  // namespace

CFonts::~CFonts() = default;

CFonts::CFonts(const CFonts& o)
    : CParamShape(o),
      m_bHasFill(o.m_bHasFill),
      m_fillPar(o.m_fillPar),
      m_nMatrixPoints(o.m_nMatrixPoints),
      m_nMatrixOutline(o.m_nMatrixOutline),
      m_nSplitCount(o.m_nSplitCount),
      m_nFixedCount(o.m_nFixedCount),
      m_nSecondPen(o.m_nSecondPen),
      m_strText(o.m_strText),
      m_nValue(o.m_nValue),
      m_strFont(o.m_strFont),
      m_fp(o.m_fp),
      m_cp(o.m_cp),
      m_vp(o.m_vp),
      m_vecCodeHatch(o.m_vecCodeHatch),
      m_strShown(o.m_strShown),
      m_strError(o.m_strError),
      m_face(o.m_face)
{
    // A copy of a text still waiting for its layout waits too; its outline
    // is not read, as another thread may be making it.
    if (o.m_bLayoutDue.load(std::memory_order_acquire)) {
        m_bLayoutDue.store(true, std::memory_order_relaxed);
    } else {
        m_vecChars = o.m_vecChars;
        m_local = o.m_local;
        m_glyphs = o.m_glyphs;
    }
    for (const auto& f : o.m_vecFillShapes)
        m_vecFillShapes.emplace_back(static_cast<CFilledShape*>(f->Clone()));
}

std::vector<CFilledShape*> CFonts::GetFillShapes() const
{
    std::vector<CFilledShape*> v;
    for (const auto& f : m_vecFillShapes)
        v.push_back(f.get());
    return v;
}

// The glyphs as one curve inside a filled shape that hatches them.
void CFonts::RebuildFill()
{
    m_vecFillShapes.clear();
    if (!m_bHasFill || LocalPath().isEmpty())
        return;
    auto f = std::make_unique<CFilledShape>();
    f->SetPen(m_nPen);
    f->AddChild(new CBezierCurve(GetPath()));
    f->SetParam(m_fillPar);
    f->DoFill(0);
    m_vecFillShapes.push_back(std::move(f));
}

void CFonts::GetMatricPoints(std::vector<tagPOINTF>& pts) const
{
    pts.clear();
    const double pitch = std::max(0.01, m_fp.dHeight / 8);
    const QPainterPath local = LocalPath();
    const QRectF b = local.boundingRect();
    const double cells = (b.width() / pitch + 1) * (b.height() / pitch + 1);
    if (local.isEmpty() || !(cells < 1e6))
        return;
    for (double y = b.top() + pitch / 2; y < b.bottom(); y += pitch)
        for (double x = b.left() + pitch / 2; x < b.right(); x += pitch)
            if (local.contains(QPointF(x, y))) {
                const QPointF q = m_xf.map(QPointF(x, y));
                pts.push_back(tagPOINTF{float(q.x()), float(q.y())});
            }
}

void CFonts::GetFonts(CString& text, int& nValue, CString& font, FONTS_PAR& fp, CODEBAR_PAR& cp, VARTEXT_PAR& vp) const
{
    text = m_strText;
    nValue = m_nValue;
    font = m_strFont;
    fp = m_fp;
    cp = m_cp;
    vp = m_vp;
}

void CFonts::SetFonts(const CString& text, int nValue, const CString& font, const FONTS_PAR& fp, const CODEBAR_PAR& cp,
                      const VARTEXT_PAR& vp, int nChar, int bRebuild, bool bKeepPos)
{
    (void)nChar;
    (void)bKeepPos;
    // Kept as it is, the outline is the one of the settings before.
    if (!bRebuild)
        LayoutIfDue();
    if ((!font.IsEmpty() && font != m_strFont) || fp.bBold != m_fp.bBold || fp.bItalic != m_fp.bItalic)
        m_face.reset();
    m_strText = text;
    m_nValue = nValue;
    if (!font.IsEmpty())
        m_strFont = font;
    m_fp = fp;
    m_cp = cp;
    m_vp = vp;
    if (bRebuild)
        Layout();
}

void CFonts::FreeAll()
{
    m_bLayoutDue.store(false, std::memory_order_relaxed);
    m_vecChars.clear();
    m_local = QPainterPath();
    m_glyphs.reset();
    m_vecFillShapes.clear();
}

void CFonts::InitRefPoint(float x, float y)
{
    // The reference point is the origin of the local frame.
    const QPointF cur = m_xf.map(QPointF(0, 0));
    m_xf = m_xf * QTransform::fromTranslate(x - cur.x(), y - cur.y());
}

const std::vector<FONTSCHAR>& CFonts::tagGlyphOutline::Chars() const
{
    std::call_once(made, [this] {
        chars.resize(size_t(glyphs.size()));
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            chars[size_t(i)].Name = CString(names[i], 1);
            chars[size_t(i)].vecPoints = glyphs[i]->chr.vecPoints;
            chars[size_t(i)].vecTypes = glyphs[i]->chr.vecTypes;
        }
    });
    return chars;
}

const std::vector<FONTSCHAR>& CFonts::GetChars() const
{
    LayoutIfDue();
    return m_glyphs ? m_glyphs->Chars() : m_vecChars;
}

QPainterPath CFonts::JoinGlyphs() const
{
    // As the layout always joined them: room first, then glyph by glyph.
    QPainterPath out;
    out.reserve(m_glyphs->elements);
    for (const auto& g : m_glyphs->glyphs)
        out.addPath(g->path);
    out.setFillRule(Qt::WindingFill);
    return out;
}

QPainterPath CFonts::LocalPath() const
{
    LayoutIfDue();
    return m_glyphs ? JoinGlyphs() : m_local;
}

QPainterPath CFonts::GetPath() const
{
    LayoutIfDue();
    if (!m_glyphs)
        return CParamShape::GetPath();
    QPainterPath p = JoinGlyphs();
    // The joined outline is this text's own: a move (how texts are mostly
    // placed) is made on it in place, as QTransform::map makes it on a copy.
    if (m_xf.type() == QTransform::TxTranslate) {
        p.translate(m_xf.dx(), m_xf.dy());
        return p;
    }
    return m_xf.map(p);
}

void CFonts::TransformBy(const QTransform& t)
{
    CParamShape::TransformBy(t);
    for (auto& f : m_vecFillShapes)
        f->TransformBy(t);
}

void CFonts::Layout()
{
    m_strShown = m_vp.nMode ? m_vp.GetText(1) : m_strText;
    LayoutShown();
}

void CFonts::SetVarPartsText(CString text, const CFonts* before)
{
    // As GetText leaves them: the parts have made their text.
    if (!m_vp.vecParts.empty() && m_vp.vecParts.front())
        m_vp.vecParts.front()->bReady = 1;
    m_strShown = text;
    m_strText = std::move(text);
    // A text outlined from its face alone (no fill, no barcode) waits for
    // its layout: an array of it is then its clones and their numbers.
    if (m_fp.nTextKind != TEXT_KIND_BARCODE && !m_bHasFill && m_face && QGuiApplication::instance()) {
        m_strError.Empty();
        m_vecChars.clear();
        m_glyphs.reset();
        m_local = QPainterPath();
        m_vecCodeHatch.clear();
        m_vecFillShapes.clear();
        m_bLayoutDue.store(true, std::memory_order_relaxed);
        return;
    }
    LayoutShown(before);
}

namespace {
// Texts waiting for their layout are laid out under one of these locks.
std::mutex& LayoutLock(const void* text)
{
    static std::mutex locks[16];
    return locks[(reinterpret_cast<uintptr_t>(text) >> 6) % 16];
}
}  // namespace

void CFonts::LayoutIfDue() const
{
    if (!m_bLayoutDue.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(LayoutLock(this));
    if (!m_bLayoutDue.load(std::memory_order_relaxed))
        return;
    // What LayoutShown would have made: the face is set and there is
    // neither fill nor code hatch to make, so only the outline is written.
    auto* self = const_cast<CFonts*>(this);
    self->m_local = self->LayoutText(nullptr);
    m_bLayoutDue.store(false, std::memory_order_release);
}

void CFonts::LayoutShown(const CFonts* before)
{
    m_bLayoutDue.store(false, std::memory_order_relaxed);
    m_strError.Empty();
    m_vecChars.clear();
    m_glyphs.reset();
    m_local = (m_fp.nTextKind == TEXT_KIND_BARCODE) ? LayoutBarcode() : LayoutText(before);
    RebuildCodeHatch();
    RebuildFill();
}

void CFonts::RebuildCodeHatch()
{
    m_vecCodeHatch.clear();
    if (m_fp.nTextKind == TEXT_KIND_BARCODE && !m_local.isEmpty()) {
        // Lines along the bars, close enough that the laser closes them.
        const double module = m_cp.dModuleWidth > 0 ? m_cp.dModuleWidth : 0.25;
        FILLED_PARS par;
        par.sets[0].bEnable = 1;
        par.sets[0].dAngle = 90;
        par.sets[0].dSpacing = std::clamp(module / 5, 0.01, 0.05);
        par.sets[0].dEdgeOffset = 0;
        par.sets[0].nBidirectional = 1;
        m_vecCodeHatch = ComputeHatchLines(m_local, par);
    }
}

void CFonts::SetArcRadius(double radius)
{
    if (!(radius > 0) || radius == m_fp.dArcRadius)
        return;
    const QPointF origin = m_xf.map(QPointF(0, 0));
    m_fp.dArcRadius = radius;
    Layout();
    InitRefPoint(float(origin.x()), float(origin.y()));
}

std::vector<QPolygonF> CFonts::GetCodeHatch() const
{
    std::vector<QPolygonF> out;
    out.reserve(m_vecCodeHatch.size());
    for (const QPolygonF& l : m_vecCodeHatch)
        out.push_back(m_xf.map(l));
    return out;
}

// Outlines from the system's fonts: cap height dHeight, glyphs widened by the
// width ratio, dCharSpace between characters, dLineSpace between lines.
QPainterPath CFonts::LayoutText(const CFonts* before)
{
    QPainterPath out;
    if (!QGuiApplication::instance()) {
        m_strError = L"no font system";
        return out;
    }
    if (!m_face)
        m_face = CGlyphCache::Instance().Face(QString::fromWCharArray(m_strFont.GetString()), int(kLayoutPixels),
                                              m_fp.bBold != 0, m_fp.bItalic != 0);
    CGlyphCache::CFace& face = *m_face;
    const double cap = face.CapHeight() > 0 ? face.CapHeight() : face.Ascent() * 0.7;
    const double s = (m_fp.dHeight > 0 ? m_fp.dHeight : 1.0) / cap;
    const double ratio = m_fp.dWidthRatio > 0 ? m_fp.dWidthRatio : 1.0;
    const double lineStep = m_fp.dHeight + (m_fp.dLineSpace > 0 ? m_fp.dLineSpace : 0) + face.Descent() * s;
    const std::wstring& w = m_strShown.str();
    // Glyphs come y down; turn them y up and to millimetres.
    const QTransform toMm = QTransform::fromScale(s * ratio, -s);
    // The line from w[from]: its width and where it ends.
    struct Run {
        double width = 0;
        size_t end = 0;
    };
    const auto measure = [&](size_t from) {
        Run r;
        double x = 0;
        for (r.end = from; r.end < w.size() && w[r.end] != L'\n'; ++r.end) {
            if (w[r.end] == L'\r')
                continue;
            const double advance = face.Glyph(w[r.end]).advance * s * ratio;
            r.width = x + advance;
            x += advance + m_fp.dCharSpace;
        }
        return r;
    };
    // Lines are measured only where their widths count (alignment, the
    // arc): a text laid out again (each copy of a stepped serial) looks
    // each glyph up once.
    const bool arc = m_fp.nTextKind == TEXT_KIND_ARC && m_fp.dArcRadius > 0;
    double widest = 0;
    Run first;
    if (arc || m_fp.nAlign == 1 || m_fp.nAlign == 2) {
        first = measure(0);
        for (Run r = first;; r = measure(r.end + 1)) {
            widest = std::max(widest, r.width);
            if (r.end >= w.size())
                break;
        }
    }
    // Each placed glyph is held as the cache keeps it, with its character.
    auto kept = std::make_shared<tagGlyphOutline>();
    kept->glyphs.reserve(qsizetype(w.size()));
    kept->names.reserve(qsizetype(w.size()));
    // Keeps a placed glyph and its character; its advance on the line.
    const auto keep = [&](std::shared_ptr<const CGlyphCache::CFace::tagPlaced> placed, wchar_t ch) {
        const double advance = placed->advance * s * ratio;
        kept->elements += placed->path.elementCount();
        kept->names.push_back(ch);
        kept->glyphs.push_back(std::move(placed));
        return advance;
    };
    if (arc) {
        // The first line bent round the circle, each glyph turned to stand on it.
        const double r = m_fp.dArcRadius, a0 = m_fp.dArcAngle * M_PI / 180;
        double x0 = 0;
        for (size_t i = 0; i < first.end; ++i) {
            if (w[i] == L'\r')
                continue;
            const double advance = face.Glyph(w[i]).advance * s * ratio;
            const double xc = x0 + advance / 2;
            const double a = m_fp.bArcInside ? a0 + (xc - first.width / 2) / r : a0 - (xc - first.width / 2) / r;
            QTransform t = QTransform::fromTranslate(-xc, 0);
            QTransform turn;
            turn.rotate(a * 180 / M_PI + (m_fp.bArcInside ? 90 : -90));
            t = t * turn * QTransform::fromTranslate(r * std::cos(a), r * std::sin(a));
            keep(face.Placed(w[i], toMm * QTransform::fromTranslate(x0, 0), t), w[i]);
            x0 += advance + m_fp.dCharSpace;
        }
    } else {
        // The glyph before lent where it stood: the same character on the
        // same face at the same numbers is the glyph PlacedOnLine finds.
        // (A text still waiting for its layout has none to lend.)
        const tagGlyphOutline* lent = before && before != this && before->m_face == m_face &&
                                              !before->m_bLayoutDue.load(std::memory_order_acquire)
                                          ? before->m_glyphs.get()
                                          : nullptr;
        kept->sx = s * ratio;
        kept->sy = s;
        if (lent &&
            (std::memcmp(&lent->sx, &kept->sx, sizeof kept->sx) || std::memcmp(&lent->sy, &kept->sy, sizeof kept->sy)))
            lent = nullptr;
        kept->at.reserve(qsizetype(w.size()));
        size_t line = 0;
        for (size_t from = 0; from <= w.size(); ++line) {
            const Run run = m_fp.nAlign == 1 || m_fp.nAlign == 2 ? measure(from) : Run{};
            const double shift =
                m_fp.nAlign == 1 ? (widest - run.width) / 2 : (m_fp.nAlign == 2 ? widest - run.width : 0);
            const double y = -lineStep * double(line);
            double x = 0;
            size_t i = from;
            for (; i < w.size() && w[i] != L'\n'; ++i) {
                if (w[i] == L'\r')
                    continue;
                // As toMm, then the move to x, then the line's move.
                const std::array<double, 3> at{x, shift, y};
                const qsizetype n = kept->glyphs.size();
                x += keep(lent && n < lent->at.size() && lent->names[n] == w[i] &&
                                  !std::memcmp(lent->at[n].data(), at.data(), sizeof at)
                              ? lent->glyphs[n]
                              : face.PlacedOnLine(w[i], s * ratio, s, x, shift, y),
                          w[i]) +
                     m_fp.dCharSpace;
                kept->at.push_back(at);
            }
            from = i + 1;
        }
    }
    m_glyphs = std::move(kept);
    if (m_fp.dAngle != 0) {
        // A turned text keeps its own outline (its glyphs are placed upright).
        QTransform r;
        r.rotate(m_fp.dAngle);
        out = r.map(JoinGlyphs());
        m_vecChars = m_glyphs->Chars();
        m_glyphs.reset();
        for (FONTSCHAR& fc : m_vecChars)
            fc.FromPath(r.map(fc.ToPath()));
    }
    return out;
}

// Bars and modules from zint, one module dModuleWidth wide; inverse codes are
// the bars cut out of a box with a quiet zone.
QPainterPath CFonts::LayoutBarcode()
{
    QPainterPath out;
    const CString& shown = m_strShown;
    const std::string data = QString::fromWCharArray(shown.GetString()).toUtf8().toStdString();
    if (data.empty()) {
        m_strError = L"empty barcode text";
        return out;
    }
    const auto encode = DrawModuleFunction<KvtEncodeBarcodeFn>("libOrvDrawBarcode.so", "KvtEncodeBarcode");
    if (!encode) {
        m_strError = L"barcode library unavailable";
        return out;
    }
    const double module = m_cp.dModuleWidth > 0 ? m_cp.dModuleWidth : 0.25;
    tagBarcodeRequest req;
    req.nSymbology = m_cp.nSymbology;
    req.bShowText = m_cp.bShowText != 0;
    req.bCheckDigit = m_cp.nCheckDigit != 0;
    req.fHeight = float(std::max(1.0, m_cp.dHeight / module));
    req.strData = data;
    tagBarcodeVector code;
    if (!encode(req, &code)) {
        m_strError = CString(code.strError.c_str());
        return out;
    }
    const double k = module / (code.fModuleUnits > 0 ? code.fModuleUnits : 2.0);
    const double H = code.fHeight * k;
    // zint measures y down from the top: flip so that the code sits on y = 0.
    for (const auto& r : code.rects)
        out.addRect(QRectF(r.x * k, H - (r.y + r.h) * k, r.w * k, r.h * k));
    for (const auto& c : code.circles)
        out.addEllipse(QPointF(c.x * k, H - c.y * k), c.diameter * k / 2, c.diameter * k / 2);
    for (const auto& h : code.hexagons)
        out.addEllipse(QPointF(h.x * k, H - h.y * k), h.diameter * k / 2, h.diameter * k / 2);
    // The human-readable line under the bars, in the text's font.
    for (size_t i = 0; i < code.texts.size() && QGuiApplication::instance(); ++i) {
        const auto& str = code.texts[i];
        const QString text = QString::fromStdString(str.text);
        QFont font(QString::fromWCharArray(m_strFont.GetString()));
        font.setPixelSize(int(kLayoutPixels));
        const QFontMetricsF fm(font);
        QPainterPath glyphs;
        glyphs.addText(0, 0, font, text);
        const double cap = fm.capHeight() > 0 ? fm.capHeight() : fm.ascent() * 0.7;
        const double sc = str.fsize * k * 0.7 / cap;
        const double w = fm.horizontalAdvance(text) * sc;
        const double left = str.halign == 1 ? str.x * k : (str.halign == 2 ? str.x * k - w : str.x * k - w / 2);
        out.addPath((QTransform::fromScale(sc, -sc) * QTransform::fromTranslate(left, H - str.y * k)).map(glyphs));
    }
    if (m_cp.bInverse) {
        const double q = std::max(0, m_cp.nQuietZone) * module;
        QPainterPath box;
        box.addRect(QRectF(-q, -q, code.fWidth * k + 2 * q, H + 2 * q));
        out = box.subtracted(out);
    }
    out.setFillRule(Qt::OddEvenFill);
    return out;
}

bool CFonts::SetFontFill(const FILLED_PARS& par, bool bFill, bool bRebuild)
{
    if (m_fp.nTextKind == TEXT_KIND_BARCODE || m_fp.nTextKind == TEXT_KIND_DOTMATRIX)
        return false;
    m_fillPar = par;
    m_bHasFill = bFill ? 1 : 0;
    if (bRebuild)
        RebuildFill();
    return true;
}

bool CFonts::UpdateToNextShape()
{
    if (!m_vp.nMode)
        return false;
    const QPointF origin = m_xf.map(QPointF(0, 0));
    m_vp.VarChangeSn(0);
    Layout();
    InitRefPoint(float(origin.x()), float(origin.y()));
    return true;
}

bool CFonts::ForgetSourceValues()
{
    bool any = false;
    for (auto& p : m_vp.vecParts)
        if (p && (p->nType == VARTEXT_ITEM_TEXT_FILES || p->nType == VARTEXT_ITEM_DATABASE)) {
            p->bReadAgain = true;
            any = true;
        }
    return any;
}

void CFonts::DeleteFill()
{
    m_bHasFill = 0;
    m_vecFillShapes.clear();
}

// Dot texts mark their dots; others their outline, then the hatch of their fill.
void CFonts::GetFlattenPathPoints(std::vector<std::vector<tagPOINTF>>& out, double tol) const
{
    if (m_fp.nTextKind == TEXT_KIND_DOTMATRIX || m_nMatrixPoints) {
        std::vector<tagPOINTF> dots;
        GetMatricPoints(dots);
        out.clear();
        for (const tagPOINTF& d : dots)
            out.push_back({d});
        return;
    }
    CParamShape::GetFlattenPathPoints(out, tol);
    for (const QPolygonF& l : GetCodeHatch())
        out.push_back(kvtgeo::ToPoints(l));
    for (const auto& f : m_vecFillShapes)
        for (const QPolygonF& poly : f->GetHatchLines())
            out.push_back(kvtgeo::ToPoints(poly));
}

// Inside a glyph's area (winding) or near its outline.
bool CFonts::IsMe(const tagPOINTF& pt, double tol) const
{
    return GetPath().contains(QPointF(pt.x, pt.y)) || CParamShape::IsMe(pt, tol);
}

CBaseShape* CFonts::ToBezier() const
{
    CBaseShape* c = CParamShape::ToBezier();
    return c;
}

void CFonts::DrawToGraphics(Gdiplus::Graphics* g, const Gdiplus::Color& color, float penWidth) const
{
    if (!g || !g->painter())
        return;
    if (m_fp.nTextKind == TEXT_KIND_DOTMATRIX || m_nMatrixPoints) {
        std::vector<tagPOINTF> dots;
        GetMatricPoints(dots);
        Gdiplus::SolidBrush brush(color);
        const float r = float(std::max(0.01, m_fp.dHeight / 32));
        for (const tagPOINTF& d : dots)
            g->FillEllipse(&brush, d.x - r, d.y - r, 2 * r, 2 * r);
        return;
    }
    CParamShape::DrawToGraphics(g, color, penWidth);
    Gdiplus::Pen pen(color, penWidth);
    for (const auto& f : m_vecFillShapes)
        for (const QPolygonF& m : f->GetHatchLines())
            if (m.size() >= 2)
                g->DrawLine(&pen, float(m.first().x()), float(m.first().y()), float(m.last().x()), float(m.last().y()));
}

bool CFonts::Save(CShapeArchiveOut& ar) const
{
    SavePlacement(ar);
    ar.Text(m_strText);
    ar.I32(m_nValue);
    ar.Text(m_strFont);
    for (double v : {m_fp.dHeight, m_fp.dWidthRatio, m_fp.dCharSpace, m_fp.dLineSpace, m_fp.dAngle})
        ar.NumberF64(v);
    ar.I32(m_fp.nAlign);
    ar.I32(m_fp.bBold);
    ar.I32(m_fp.bItalic);
    ar.I32(m_fp.nTextKind);
    ar.NumberF64(m_fp.dArcRadius);
    ar.NumberF64(m_fp.dArcAngle);
    ar.I32(m_fp.bArcInside);
    ar.I32(m_cp.nSymbology);
    ar.NumberF64(m_cp.dModuleWidth);
    ar.NumberF64(m_cp.dHeight);
    ar.I32(m_cp.bInverse);
    ar.I32(m_cp.nQuietZone);
    ar.I32(m_cp.bShowText);
    ar.I32(m_cp.nCheckDigit);
    m_vp.Save(ar);
    ar.I32(m_bHasFill);
    m_fillPar.Write(ar);
    // The outline is stored too, so a file opens the same where a font is missing.
    ar.Path(LocalPath());
    const std::vector<FONTSCHAR>& chars = GetChars();
    ar.Count(chars.size(), kMaxChars);
    for (const FONTSCHAR& fc : chars) {
        ar.Text(fc.Name);
        ar.Path(fc.ToPath());
    }
    ar.I32(m_nMatrixPoints);
    ar.I32(m_nMatrixOutline);
    ar.I32(m_nSplitCount);
    ar.I32(m_nFixedCount);
    ar.U8(m_nSecondPen);
    return true;
}

bool CFonts::Read(CShapeArchiveIn& ar)
{
    if (!ReadPlacement(ar))
        return false;
    m_strText = ar.Text();
    m_nValue = ar.I32();
    m_strFont = ar.Text();
    m_face.reset();
    m_fp.dHeight = ar.F64();
    m_fp.dWidthRatio = ar.F64();
    m_fp.dCharSpace = ar.F64();
    m_fp.dLineSpace = ar.F64();
    m_fp.dAngle = ar.F64();
    m_fp.nAlign = ar.I32();
    m_fp.bBold = ar.I32();
    m_fp.bItalic = ar.I32();
    m_fp.nTextKind = ar.I32();
    m_fp.dArcRadius = ar.F64();
    m_fp.dArcAngle = ar.F64();
    m_fp.bArcInside = ar.I32();
    m_cp.nSymbology = ar.I32();
    m_cp.dModuleWidth = ar.F64();
    m_cp.dHeight = ar.F64();
    m_cp.bInverse = ar.I32();
    m_cp.nQuietZone = ar.I32();
    m_cp.bShowText = ar.I32();
    m_cp.nCheckDigit = ar.I32();
    if (ar.m_nVersion == 1)
        m_vp.ReadVersion1(ar);
    else
        m_vp.Read(ar);
    m_bHasFill = ar.I32();
    m_fillPar.Read(ar);
    m_local = ar.Path();
    m_glyphs.reset();
    m_bLayoutDue.store(false, std::memory_order_relaxed);
    const uint32_t nChars = ar.Count(kMaxChars);
    m_vecChars.clear();
    for (uint32_t i = 0; i < nChars && ar.Ok(); ++i) {
        FONTSCHAR fc;
        fc.Name = ar.Text();
        fc.FromPath(ar.Path());
        m_vecChars.push_back(std::move(fc));
    }
    for (double v : {m_fp.dHeight, m_fp.dWidthRatio, m_fp.dCharSpace, m_fp.dLineSpace, m_fp.dAngle, m_fp.dArcRadius,
                     m_fp.dArcAngle, m_cp.dModuleWidth, m_cp.dHeight})
        if (!std::isfinite(v))
            ar.FailNumber("a text parameter in the file is not a number");
    m_nMatrixPoints = ar.I32();
    m_nMatrixOutline = short(ar.I32());
    m_nSplitCount = ar.I32();
    m_nFixedCount = short(ar.I32());
    m_nSecondPen = ar.U8();
    if (!ar.Ok())
        return false;
    // The stored outline shows the parts' texts as they were saved.
    m_strShown = m_strText;
    if (m_vp.nMode) {
        m_strShown.Empty();
        for (const auto& p : m_vp.vecParts)
            if (p)
                m_strShown += p->strText;
    }
    RebuildCodeHatch();
    RebuildFill();
    return true;
}

void CFonts::SetImported(const std::vector<FONTSCHAR>& chars, const std::vector<tagPOINTF>& fourPoints, float x,
                         float y, const CString& text, const CString& fontType)
{
    (void)fourPoints;
    (void)x;
    (void)y;
    m_vecChars = chars;
    m_strText = m_strShown = text;
    if (!fontType.IsEmpty())
        m_strFont = fontType;
    m_face.reset();
    m_xf = QTransform();
    m_glyphs.reset();
    m_bLayoutDue.store(false, std::memory_order_relaxed);
    m_local = QPainterPath();
    m_local.setFillRule(Qt::WindingFill);
    for (const FONTSCHAR& fc : m_vecChars)
        m_local.addPath(fc.ToPath());
    m_vecFillShapes.clear();
    m_bHasFill = 0;
}

// Characters in drawing coordinates with their point types; the four points
// are the corners of the text's bounds.
bool CFonts::ExportXmlToBuff(tagXmlBuff* buff) const
{
    if (!buff)
        return false;
    using namespace kvtxml;
    const Gdiplus::RectF r = GetRectangle();
    std::wstring s = L"<Fonts" + Attr(L"x", r.X) + Attr(L"y", r.Y) + AttrText(L"Text", m_strText) +
                     AttrText(L"FonstType", m_strFont) + L">";
    const std::vector<FONTSCHAR>& chars = GetChars();
    s += L"<list" + Attr(L"nSize", double(chars.size())) + L">";
    for (const FONTSCHAR& fc : chars) {
        FONTSCHAR placed;
        placed.FromPath(m_xf.map(fc.ToPath()));
        s += Points(L"Point", placed.vecPoints) + L"<Type>";
        for (uint8_t t : placed.vecTypes)
            s += L"<T data=\"" + std::to_wstring(int(t)) + L"\"/>";
        s += L"</Type>";
    }
    s += L"</list>";
    const std::vector<tagPOINTF> four = {
        {r.X, r.Y - r.Height}, {r.X + r.Width, r.Y - r.Height}, {r.X + r.Width, r.Y}, {r.X, r.Y}};
    s += Points(L"FourPoint", four);
    buff->WriteText(s + L"</Fonts>");
    return true;
}

bool CFonts::GetArcPath(tagPOINTF& centre, double& radius, double& angle) const
{
    if (m_fp.nTextKind != TEXT_KIND_ARC)
        return false;
    const QPointF c = m_xf.map(QPointF(0, 0));
    centre = tagPOINTF{float(c.x()), float(c.y())};
    radius = m_fp.dArcRadius;
    angle = m_fp.dArcAngle;
    return true;
}

bool CFonts::SetArcPath(const tagPOINTF& centre, double radius, double angle)
{
    if (!(radius > 0) || !std::isfinite(angle))
        return false;
    m_fp.nTextKind = TEXT_KIND_ARC;
    m_fp.dArcRadius = radius;
    m_fp.dArcAngle = angle;
    m_xf = QTransform::fromTranslate(centre.x, centre.y);
    Layout();
    return true;
}
