#include "TextOutline.h"

#include <QGlyphRun>
#include <QTextLayout>

#include <algorithm>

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

void CTextOutline::AddLine(QPainterPath& path, const QPointF& pos, const QFont& font, const QString& line)
{
    if (line.isEmpty())
        return;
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
        return;
    // Runs are placed with the base line at the line's ascent.
    const QPointF origin = pos - QPointF(0, l.ascent());
    for (const QGlyphRun& run : l.glyphRuns()) {
        const QRawFont rf = run.rawFont();
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> at = run.positions();
        const qsizetype n = std::min(indexes.size(), at.size());
        // The path is sized once for the run: grown glyph by glyph it would
        // be copied again and again.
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
            if (g.isEmpty())
                continue;
            // Placed where it lands, as translated() would, without a copy.
            const QPointF off = origin + at[i];
            path.addPath(g);
            for (int k = path.elementCount() - g.elementCount(); k < path.elementCount(); ++k) {
                const QPainterPath::Element& e = path.elementAt(k);
                path.setElementPositionAt(k, e.x + off.x(), e.y + off.y());
            }
        }
    }
}
