/*
 * Builds the outline and advance of a character once per font face and then shares the result
 * between callers. A request for a glyph on a text line falls through three maps: by line scales
 * and offsets, by full transforms, and by bare character. Each lookup checks its map under the
 * face's lock, does the font work unlocked, and locks again to store. Placed glyphs are handed out
 * as shared pointers, so emptying a full map does not take them from a caller.
 */
#include "GlyphCache.h"

#include <QFontMetricsF>

#include <cstring>

CGlyphCache::CFace::CFace(const QFont& font) : m_font(font)
{
    const QFontMetricsF fm(m_font);
    m_cap = fm.capHeight();
    m_ascent = fm.ascent();
    m_descent = fm.descent();
}

const CGlyphCache::tagGlyph& CGlyphCache::CFace::Glyph(wchar_t ch)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_glyphs.find(ch);
        if (it != m_glyphs.end())
            return it->second;
    }
    const QString text = QString::fromWCharArray(&ch, 1);
    tagGlyph g;
    g.path.addText(0, 0, m_font, text);
    g.advance = QFontMetricsF(m_font).horizontalAdvance(text);
    std::lock_guard<std::mutex> lock(m_lock);
    // Another thread may have stored the same character while this one built it; emplace then
    // keeps the first entry and both callers get that one.
    return m_glyphs.emplace(ch, std::move(g)).first->second;
}

size_t CGlyphCache::CFace::tagKeyHash::operator()(const PlacedKey& k) const noexcept
{
    // The character, the scales and the offsets: what tells the glyphs of a
    // text apart (equal keys are compared whole).
    uint64_t h = 0x9e3779b97f4a7c15ull;
    // Word 0 is the character, 1 to 9 hold onLine and 10 to 18 hold t, so 5 is onLine.m22 and 16
    // and 17 are t's translation. These indices depend on the fill order in Placed.
    for (const size_t i : {0, 1, 5, 7, 8, 16, 17})
        h = (h ^ k[i]) * 0xff51afd7ed558ccdull;
    return size_t(h ^ (h >> 32));
}

std::shared_ptr<const CGlyphCache::CFace::tagPlaced> CGlyphCache::CFace::Placed(wchar_t ch, const QTransform& onLine,
                                                                                const QTransform& t)
{
    PlacedKey key;  // each word is set below
    key[0] = uint64_t(ch);
    size_t k = 1;
    for (const QTransform* m : {&onLine, &t})
        for (const double v :
             {m->m11(), m->m12(), m->m13(), m->m21(), m->m22(), m->m23(), m->m31(), m->m32(), m->m33()})
            std::memcpy(&key[k++], &v, sizeof v);
    {
        // The lock must be gone before Glyph is called below, since Glyph takes the same
        // non-recursive mutex.
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_placed.find(key);
        if (it != m_placed.end())
            return it->second;
    }
    auto placed = std::make_shared<tagPlaced>();
    const tagGlyph& glyph = Glyph(ch);
    placed->path = t.map(onLine.map(glyph.path));
    placed->advance = glyph.advance;
    placed->chr.FromPath(placed->path);
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_placed.size() >= MAX_PLACED) {
        // Those found on a line go with them: the face keeps no more
        // placed glyphs alive than the bound.
        m_placed.clear();
        m_onLine.clear();
    }
    return m_placed.emplace(key, std::move(placed)).first->second;
}

size_t CGlyphCache::CFace::tagOnLineHash::operator()(const OnLineKey& k) const noexcept
{
    uint64_t h = 0x9e3779b97f4a7c15ull;
    for (const uint64_t v : k)
        h = (h ^ v) * 0xff51afd7ed558ccdull;
    return size_t(h ^ (h >> 32));
}

std::shared_ptr<const CGlyphCache::CFace::tagPlaced> CGlyphCache::CFace::PlacedOnLine(wchar_t ch, double sx, double sy,
                                                                                      double x, double tx, double ty)
{
    OnLineKey key;
    key[0] = uint64_t(ch);
    size_t k = 1;
    for (const double v : {sx, sy, x, tx, ty})
        std::memcpy(&key[k++], &v, sizeof v);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_onLine.find(key);
        if (it != m_onLine.end())
            return it->second;
    }
    // The scale applies before the shift, and -sy turns Qt's downward y axis up: with sx = sy = 2
    // and x = 5, the point (10, -20) becomes (25, 40), then tx and ty are added.
    auto placed =
        Placed(ch, QTransform::fromScale(sx, -sy) * QTransform::fromTranslate(x, 0), QTransform::fromTranslate(tx, ty));
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_onLine.size() >= MAX_PLACED)
        m_onLine.clear();
    return m_onLine.emplace(key, std::move(placed)).first->second;
}

CGlyphCache& CGlyphCache::Instance()
{
    static CGlyphCache cache;
    return cache;
}

std::shared_ptr<CGlyphCache::CFace> CGlyphCache::Face(const QString& family, int pixelSize, bool bold, bool italic)
{
    // The newline keeps name and size apart: without it "Sans1" at 2 and "Sans" at 12 would share
    // a key.
    const QString key = family + QLatin1Char('\n') + QString::number(pixelSize) + QLatin1Char(bold ? 'b' : '-') +
                        QLatin1Char(italic ? 'i' : '-');
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_faces.find(key);
    if (it != m_faces.end())
        return it->second;
    if (m_faces.size() >= MAX_FACES)
        m_faces.clear();
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setItalic(italic);
    return m_faces.emplace(key, std::make_shared<CFace>(font)).first->second;
}
