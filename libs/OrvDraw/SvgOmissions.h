// What Qt Svg draws other than the file shows, and says nothing of: it
// draws no markers, clips and masks nothing (a laser would mark the whole
// shapes), draws what a clipPath, mask, marker, pattern or symbol outside
// defs holds where it stands, leaves out text along a path, by reference
// or flowed, sets the lines of a text on one line, leaves out content of
// other formats and misplaces an svg within another. The SVG reader's check
// gives this one every element as it reads the file; a file that would be
// drawn otherwise is refused naming what is not read. What Qt draws plainly
// instead (a filter, opacity) is paint, not geometry, and reads.
#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <map>
#include <set>
#include <string_view>
#include <vector>

class CSvgOmissions {
public:
    struct tagReason;
    // What of an element this check takes; null where not given.
    struct tagAttributes {
        QString href;   // a textPath's or tref's
        QString style;  // only when it may name a clip-path, mask or marker (NamesReference)
        QString clipPath, mask, markerStart, markerMid, markerEnd;
        QString x, y, dx, dy, rotate;  // a text's or tspan's (TakesPosition)
    };
    // A style attribute that may refer to a clip-path, mask or marker.
    static bool NamesReference(std::string_view style);
    static bool NamesReference(QStringView style);
    // An element whose position attributes the check takes (by local name).
    static bool TakesPosition(std::string_view local) { return local == "text" || local == "tspan"; }

    // An element starts, by its local name; ends; character data of the
    // element open now (only while WantsCharacters).
    void Start(std::string_view local, const QString& id, const tagAttributes& attributes);
    void End();
    bool WantsCharacters() const;
    void Characters(QStringView text);

    // The ids of the file's patterns. Qt paints nothing with a pattern: a
    // shape filled with one and not stroked would be left out, so the reader
    // gives Qt a plain colour of each id (the laser marks no paint).
    std::vector<QString> Patterns() const;

    // After the whole file: true when Qt draws it as the file shows; else
    // false, the read's error set. holds: the file holds an element of this
    // id; used: the ids of the file's uses.
    bool Finish(const std::function<bool(const QString& id)>& holds,
                const std::function<std::set<QString>()>& used) const;

private:
    enum eKind : unsigned char {
        kOther,
        kDefs,
        kShape,  // draws a shape itself
        kText,
        kTspan,
        kStyle,
        kSwitch,
        kSvg,
        kForeign,
        kTextLeftOut,  // textPath, tref, altGlyph, flowRoot
        kClipPath,     // from here on: what a browser never draws where it stands
        kMask,
        kMarker,
        kPattern,
        kSymbol,
    };
    static eKind Kind(std::string_view local);
    static bool Unplaced(eKind k) { return k >= kClipPath; }
    struct tagFrame {
        QString id;
        eKind kind = kOther;
        bool inDefs = false;    // within a defs: drawn only where a use places it
        bool drawable = false;  // it or what it holds draws a shape
        bool started = false;   // a text: some of its content came already
        double x = 0, y = 0;    // a text's own position
    };
    // Where the file would be drawn otherwise: for good when it is drawn
    // where it stands, else when a use places one of owners (the ids of it
    // and what holds it within defs); for a reference, when the file holds
    // its target (of kind targetKind, any for kOther).
    struct tagSite {
        const tagReason* reason = nullptr;
        QString target;
        eKind targetKind = kOther;
        bool direct = true;
        std::vector<QString> owners;
    };
    void Add(const tagReason& reason, const QString& target = QString(), eKind targetKind = kOther,
             bool skipTop = false);
    void Reference(QStringView value, eKind kind);
    void Declarations(QStringView css);
    void Position(const tagAttributes& a, tagFrame& f);

    std::vector<tagFrame> m_vecStack;
    std::vector<tagSite> m_vecSites;
    std::map<QString, unsigned> m_mapKinds;  // the kinds (bits) of clipPaths, masks and markers by id
    QString m_strCss;                        // the style element open now
};
