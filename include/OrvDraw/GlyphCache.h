// Glyph outlines and font metrics of the text layout, made once per font and
// character: laying out a text again (each copy of a stepped serial text, a
// changed digit) places kept paths instead of asking the font engine.
#pragma once

#include <QFont>
#include <QPainterPath>
#include <QString>
#include <QTransform>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "FontsChar.h"

class CGlyphCache {
public:
    struct tagGlyph {
        QPainterPath path;  // at the face's pixel size, y down, origin on the base line
        double advance = 0;
    };

    // One family, style and pixel size; shared, so a face in use outlives a trim.
    class CFace {
    public:
        explicit CFace(const QFont& font);
        const QFont& Font() const { return m_font; }
        double CapHeight() const { return m_cap; }
        double Ascent() const { return m_ascent; }
        double Descent() const { return m_descent; }
        // Kept for the face's life: glyphs are never dropped.
        const tagGlyph& Glyph(wchar_t ch);
        // The glyph mapped by onLine, then by t: kept, so that each copy of
        // a stepped serial shares the outlines of the digits it shows with
        // the others instead of mapping and dropping them again.
        // Its character outline and advance come with it, ready to copy.
        struct tagPlaced {
            QPainterPath path;
            FONTSCHAR chr;
            double advance = 0;  // as the glyph's
        };
        std::shared_ptr<const tagPlaced> Placed(wchar_t ch, const QTransform& onLine, const QTransform& t);
        // The glyph on a straight line: Placed with onLine the scale (sx,
        // -sy) then the move (x, 0), and t the move (tx, ty); found by these
        // numbers, without making, hashing and comparing both matrices.
        std::shared_ptr<const tagPlaced> PlacedOnLine(wchar_t ch, double sx, double sy, double x, double tx, double ty);

    private:
        QFont m_font;
        double m_cap = 0, m_ascent = 0, m_descent = 0;
        std::mutex m_lock;  // layouts may run on worker threads
        std::unordered_map<wchar_t, tagGlyph> m_glyphs;
        // Character and the bits of both transforms' matrices, row by row
        // (onLine at 1 to 9, t at 10 to 18).
        using PlacedKey = std::array<uint64_t, 19>;
        struct tagKeyHash {
            size_t operator()(const PlacedKey& k) const noexcept;
        };
        std::unordered_map<PlacedKey, std::shared_ptr<const tagPlaced>, tagKeyHash> m_placed;
        // Character and the bits of sx, sy, x, tx and ty.
        using OnLineKey = std::array<uint64_t, 6>;
        struct tagOnLineHash {
            size_t operator()(const OnLineKey& k) const noexcept;
        };
        std::unordered_map<OnLineKey, std::shared_ptr<const tagPlaced>, tagOnLineHash> m_onLine;
    };

    // Faces kept at most; beyond them the cache starts afresh.
    static constexpr size_t MAX_FACES = 64;
    // Placed glyphs kept per face (and as many found on a line); beyond
    // them the face starts afresh.
    static constexpr size_t MAX_PLACED = 4096;

    static CGlyphCache& Instance();
    // Needs a QGuiApplication, as any font does.
    std::shared_ptr<CFace> Face(const QString& family, int pixelSize, bool bold, bool italic);

private:
    std::mutex m_lock;
    std::map<QString, std::shared_ptr<CFace>> m_faces;
};
