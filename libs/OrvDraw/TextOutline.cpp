#include "TextOutline.h"

#include <QGlyphRun>
#include <QTextLayout>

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
        for (qsizetype i = 0; i < indexes.size() && i < at.size(); ++i) {
            const QPainterPath& g = Glyph(rf, indexes[i]);
            if (!g.isEmpty())
                path.addPath(g.translated(origin + at[i]));
        }
    }
}
