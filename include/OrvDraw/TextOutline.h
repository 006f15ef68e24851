// CTextOutline: outlines of text lines as QPainterPath::addText draws them
// (the same shaping, font fallback and glyph positions), with each glyph's
// outline asked of the font engine once: an import of thousands of texts
// pays for the glyphs it uses, not for every character it places.
#pragma once

#include <QPainterPath>
#include <QRawFont>
#include <QString>

#include <unordered_map>
#include <vector>

class CTextOutline {
public:
    // Appends line (one line, no breaks) with its base line starting at pos.
    void AddLine(QPainterPath& path, const QPointF& pos, const QFont& font, const QString& line);
    // The same elements appended to out, as addPath would join them onto a
    // path ending there (without the path's copies and checks per element).
    void AddLine(std::vector<QPainterPath::Element>& out, const QPointF& pos, const QFont& font, const QString& line);

private:
    struct tagFace {
        QRawFont font;
        std::unordered_map<quint32, QPainterPath> glyphs;
    };
    const QPainterPath& Glyph(const QRawFont& font, quint32 index);
    // Lays line out from pos and calls run(origin, font, indexes, positions,
    // count) for each glyph run.
    template <class Run>
    void Runs(const QPointF& pos, const QFont& font, const QString& line, const Run& run);

    std::vector<tagFace> m_vecFaces;
    std::vector<const QPainterPath*> m_vecRun;  // the glyphs of the run being placed
};
