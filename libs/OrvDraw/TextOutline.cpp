/*
 * Lays out one line of text at a time with Qt and delivers its glyph outlines at a given place.
 * Both forms of AddLine go through Runs, which gets the line's glyph runs from LayOut and hands
 * each to a callback; the callback fetches the outlines from Glyph and shifts them. Outlines are
 * kept by font and glyph index, and recent layouts in a ring, so repeated text costs little.
 */
#include "TextOutline.h"

#include <QGlyphRun>
#include <QTextLayout>

#include <algorithm>

// AddLine keeps the addresses of several outlines of one font while it asks for more, so adding a
// glyph must not move those already held.
const QPainterPath& CTextOutline::Glyph(const QRawFont& font, quint32 index)
{
    auto face = std::find_if(m_vecFaces.begin(), m_vecFaces.end(), [&](const tagFace& f) { return f.font == font; });
    if (face == m_vecFaces.end()) {
        m_vecFaces.push_back({font, {}});
        face = m_vecFaces.end() - 1;
    }
    auto it = face->glyphs.find(index);
    if (it == face->glyphs.end())
        it = face->glyphs.emplace(index, font.pathForGlyph(index)).first;
    return it->second;
}

const CTextOutline::tagLaidOut& CTextOutline::LayOut(const QFont& font, const QString& line)
{
    for (const tagLaidOut& l : m_vecRecent)
        if (l.line == line && l.font == font)
            return l;
    // The ring grows by one slot with each miss until it holds kRecent; up to then the next slot
    // is the one just added, afterwards it is the oldest. The reference returned is good only
    // until a later call.
    if (m_vecRecent.size() < kRecent)
        m_vecRecent.emplace_back();
    tagLaidOut& out = m_vecRecent[m_nNextRecent];
    m_nNextRecent = (m_nNextRecent + 1) % kRecent;
    // Line and font are stored before the outcome is known, so a line that cannot be laid out is
    // remembered as well.
    out = tagLaidOut{line, font, false, 0, {}};
    // Laid out as addText lays out: one line, design metrics.
    QTextLayout layout(line, font);
    layout.setCacheEnabled(true);
    QTextOption opt = layout.textOption();
    opt.setUseDesignMetrics(true);
    layout.setTextOption(opt);
    layout.beginLayout();
    QTextLine l = layout.createLine();
    layout.endLayout();
    if (!l.isValid())
        return out;
    out.bValid = true;
    out.ascent = l.ascent();
    for (const QGlyphRun& r : l.glyphRuns())
        out.runs.push_back({r.rawFont(), r.glyphIndexes(), r.positions()});
    return out;
}

// pos is on the base line: with y at 100 and an ascent of 12 the origin is at 88, and a glyph
// placed at 12 lands on 100 again.
template <class Run>
void CTextOutline::Runs(const QPointF& pos, const QFont& font, const QString& line, const Run& run)
{
    if (line.isEmpty())
        return;
    const tagLaidOut& l = LayOut(font, line);
    if (!l.bValid)
        return;
    // Runs are placed with the base line at the line's ascent.
    const QPointF origin = pos - QPointF(0, l.ascent);
    for (const tagRun& r : l.runs)
        run(origin, r.font, r.indexes, r.at, std::min(r.indexes.size(), r.at.size()));
}

void CTextOutline::AddLine(QPainterPath& path, const QPointF& pos, const QFont& font, const QString& line)
{
    Runs(pos, font, line,
         [&](const QPointF& origin, const QRawFont& rf, const QList<quint32>& indexes, const QList<QPointF>& at,
             qsizetype n) {
             // The path is sized once for the run: grown glyph by glyph it
             // would be copied again and again.
             m_vecRun.clear();
             int total = path.elementCount();
             for (qsizetype i = 0; i < n; ++i) {
                 const QPainterPath& g = Glyph(rf, indexes[i]);
                 m_vecRun.push_back(&g);
                 total += g.elementCount();
             }
             path.reserve(total + 1);
             for (qsizetype i = 0; i < n; ++i) {
                 const QPainterPath& g = *m_vecRun[size_t(i)];
                 // A space, for example, has an index and a position but no outline.
                 if (g.isEmpty())
                     continue;
                 // Placed where it lands, as translated() would, without a copy.
                 const QPointF off = origin + at[i];
                 path.addPath(g);
                 // Counted back from the end, because addPath drops a trailing move: 5 elements
                 // ending in a move and a glyph of 4 make 8, and the glyph starts at 4, not 5.
                 for (int k = path.elementCount() - g.elementCount(); k < path.elementCount(); ++k) {
                     const QPainterPath::Element& e = path.elementAt(k);
                     path.setElementPositionAt(k, e.x + off.x(), e.y + off.y());
                 }
             }
         });
}

void CTextOutline::AddLine(std::vector<QPainterPath::Element>& out, const QPointF& pos, const QFont& font,
                           const QString& line)
{
    Runs(pos, font, line,
         [&](const QPointF& origin, const QRawFont& rf, const QList<quint32>& indexes, const QList<QPointF>& at,
             qsizetype n) {
             for (qsizetype i = 0; i < n; ++i) {
                 const QPainterPath& g = Glyph(rf, indexes[i]);
                 if (g.isEmpty())
                     continue;
                 // As addPath joins paths: a trailing move gives way.
                 if (!out.empty() && out.back().type == QPainterPath::MoveToElement)
                     out.pop_back();
                 const QPointF off = origin + at[i];
                 const int count = g.elementCount();
                 for (int k = 0; k < count; ++k) {
                     QPainterPath::Element e = g.elementAt(k);
                     e.x = e.x + off.x();
                     e.y = e.y + off.y();
                     out.push_back(e);
                 }
             }
         });
}
