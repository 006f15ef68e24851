// CTextOutline: outlines of text lines as QPainterPath::addText draws them
// (the same shaping, font fallback and glyph positions), with each glyph's
// outline asked of the font engine once: an import of thousands of texts
// pays for the glyphs it uses, not for every character it places.
#pragma once

#include <QFont>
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

    // The layouts of the lines laid out last: labels repeat ("LOT" in every
    // multi-line text of a drawing) and shaping is most of a line's cost.
    struct tagRun {
        QRawFont font;
        QList<quint32> indexes;
        QList<QPointF> at;
    };
    struct tagLaidOut {
        QString line;
        QFont font;
        bool bValid = false;
        qreal ascent = 0;
        std::vector<tagRun> runs;
    };
    static constexpr size_t kRecent = 8;
    const tagLaidOut& LayOut(const QFont& font, const QString& line);

    std::vector<tagLaidOut> m_vecRecent;  // the oldest gives way
    size_t m_nNextRecent = 0;
    std::vector<tagFace> m_vecFaces;
    std::vector<const QPainterPath*> m_vecRun;  // the glyphs of the run being placed
};
