/*
 * Walks an SVG's elements on a stack of frames and records a site wherever the SVG reader would
 * draw something other than the file shows. Start pushes a frame and tests the element's
 * attributes, Characters adds the text it holds, and End tests what was gathered inside and pops,
 * so calls must come in document order with one End to each Start. Nothing is refused on the way,
 * since a reference may name a target further down and a shape in defs may be placed by a later
 * use. Finish settles the sites after the last element and reports the first that stands.
 */
#include "SvgOmissions.h"

#include <QRegularExpression>
#include <QVarLengthArray>

#include "String.h"
#include "VectorLimits.h"

// Sites keep a pointer to their reason, so a reason must outlive the check, as the constants below
// do.
struct CSvgOmissions::tagReason {
    const wchar_t* text;  // the run log's and hosts'
    const wchar_t* key;   // the operator's message
};

namespace {

using tagReason = CSvgOmissions::tagReason;

const tagReason kWhyMarkers{
    L"the file draws markers (marker-start, marker-mid or marker-end), which the SVG reader leaves out",
    L"IDS_SVG_MARKERS"};
const tagReason kWhyClips{
    L"the file clips shapes (clip-path), which the SVG reader does not: it would draw the whole shapes",
    L"IDS_SVG_CLIP_PATHS"};
const tagReason kWhyMasks{
    L"the file masks shapes (mask), which the SVG reader does not: it would draw the whole shapes", L"IDS_SVG_MASKS"};
const tagReason kWhyUnplaced{
    L"the file holds shapes in a clipPath, mask, marker, pattern or symbol outside defs, which the SVG "
    L"reader would draw where they stand",
    L"IDS_SVG_UNPLACED_SHAPES"};
const tagReason kWhyTextLeftOut{L"the file holds text the SVG reader leaves out (textPath, tref, altGlyph or flowRoot)",
                                L"IDS_SVG_TEXT_LEFT_OUT"};
const tagReason kWhyTextParts{
    L"the file places lines or letters of a text by their own x, y, dx, dy or rotate, which the SVG reader "
    L"does not: it would set them on one line",
    L"IDS_SVG_TEXT_PARTS_PLACED"};
const tagReason kWhyForeign{
    L"the file holds content of another format (foreignObject) outside a switch, which the SVG reader "
    L"leaves out",
    L"IDS_SVG_FOREIGN_CONTENT"};
const tagReason kWhyNestedSvg{
    L"the file holds an svg element within another, which the SVG reader does not place as the file does",
    L"IDS_SVG_NESTED_SVG"};

// The id of a reference "url(#id)" (quotes allowed), or "" for anything
// else ("none", an address of another file).
QString UrlId(QStringView v)
{
    v = v.trimmed();
    if (!v.startsWith(QLatin1String("url(")))
        return QString();
    const qsizetype close = v.indexOf(QLatin1Char(')'));
    if (close < 0)
        return QString();
    // The four characters of "url(" are skipped: in "url(#a)" the bracket closes at 6, so mid(4,
    // 2) leaves "#a".
    QStringView inner = v.mid(4, close - 4).trimmed();
    if (inner.size() >= 2 && (inner.front() == QLatin1Char('"') || inner.front() == QLatin1Char('\'')) &&
        inner.back() == inner.front())
        inner = inner.mid(1, inner.size() - 2).trimmed();
    return inner.startsWith(QLatin1Char('#')) ? inner.mid(1).toString() : QString();
}

// The numbers of a list ("10 20,30"); a value that is no number counts as 0,
// as Qt reads it.
QVarLengthArray<double, 2> ListNumbers(const QString& list)
{
    static const QRegularExpression gaps(QStringLiteral("[\\s,]+"));
    QVarLengthArray<double, 2> out;
    // Empty parts are skipped, so " 10, 20" gives two numbers and an empty or null list gives
    // none.
    for (const QStringView part : QStringView(list).split(gaps, Qt::SkipEmptyParts))
        out.append(part.toDouble());
    return out;
}

bool AnyNonZero(const QString& list)
{
    for (const double d : ListNumbers(list))
        if (d != 0)
            return true;
    return false;
}

bool Blank(QStringView text)
{
    for (const QChar c : text)
        if (!c.isSpace())
            return false;
    return true;
}

}  // namespace

bool CSvgOmissions::NamesReference(std::string_view style)
{
    // A plain search for the words, so it may say yes too often ("mask-type"), which costs only a
    // pass through Declarations, where the names are compared properly. "marker" also covers
    // marker-start, marker-mid and marker-end.
    for (const std::string_view name : {"clip-path", "mask", "marker"})
        if (style.find(name) != std::string_view::npos)
            return true;
    return false;
}

bool CSvgOmissions::NamesReference(QStringView style)
{
    for (const char* name : {"clip-path", "mask", "marker"})
        if (style.contains(QLatin1String(name)))
            return true;
    return false;
}

CSvgOmissions::eKind CSvgOmissions::Kind(std::string_view local)
{
    // The keys view string literals, which last as long as the program. Names are matched by case,
    // so "clippath" is kOther.
    static const std::map<std::string_view, eKind> kinds = {
        {"defs", kDefs},
        {"path", kShape},
        {"rect", kShape},
        {"circle", kShape},
        {"ellipse", kShape},
        {"line", kShape},
        {"polyline", kShape},
        {"polygon", kShape},
        {"textArea", kShape},
        {"use", kShape},
        {"text", kText},
        {"tspan", kTspan},
        {"style", kStyle},
        {"switch", kSwitch},
        {"svg", kSvg},
        {"foreignObject", kForeign},
        {"textPath", kTextLeftOut},
        {"tref", kTextLeftOut},
        {"altGlyph", kTextLeftOut},
        {"flowRoot", kTextLeftOut},
        {"clipPath", kClipPath},
        {"mask", kMask},
        {"marker", kMarker},
        {"pattern", kPattern},
        {"symbol", kSymbol},
    };
    const auto it = kinds.find(local);
    return it == kinds.end() ? kOther : it->second;
}

void CSvgOmissions::Add(const tagReason& reason, const QString& target, eKind targetKind, bool skipTop)
{
    tagSite s;
    s.reason = &reason;
    s.target = target;
    s.targetKind = targetKind;
    // Within defs, what holds the place there up to the defs: a use placing
    // any of them draws it.
    s.direct = !m_vecStack.back().inDefs;
    // Owners are collected from the innermost frame outwards. With skipTop the element's own id is
    // left out: for a clipPath "c" within a group "g" in defs, only "g" becomes an owner. A site
    // in defs that finds no id at all has no owners, and Finish passes over it.
    size_t i = m_vecStack.size() - (skipTop ? 1 : 0);
    for (; !s.direct && i > 0 && m_vecStack[i - 1].kind != kDefs; --i)
        if (!m_vecStack[i - 1].id.isEmpty())
            s.owners.push_back(m_vecStack[i - 1].id);
    m_vecSites.push_back(std::move(s));
}

void CSvgOmissions::Reference(QStringView value, eKind kind)
{
    const QString id = UrlId(value);
    // "none" and addresses of other files end here without a site.
    if (id.isEmpty())
        return;
    Add(kind == kMarker ? kWhyMarkers : kind == kClipPath ? kWhyClips : kWhyMasks, id, kind);
}

void CSvgOmissions::Declarations(QStringView css)
{
    // Rules and a style attribute alike: "name: value" between ';', '{'
    // and '}' (a selector reads as a declaration of no interest).
    qsizetype from = 0;
    // Each round takes the text up to the next separator and steps over it, so it moves on even
    // when a declaration is empty. "a{mask:url(#m)}" is read as "a", which has no colon, and then
    // "mask:url(#m)", which goes to Reference.
    while (from < css.size()) {
        qsizetype to = from;
        while (to < css.size() && css[to] != QLatin1Char(';') && css[to] != QLatin1Char('{') &&
               css[to] != QLatin1Char('}'))
            ++to;
        const QStringView declaration = css.mid(from, to - from);
        const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
        // Both a missing colon (-1) and an empty name (0) are passed over.
        if (colon > 0) {
            const QStringView name = declaration.left(colon).trimmed(), value = declaration.mid(colon + 1);
            if (name == QLatin1String("clip-path"))
                Reference(value, kClipPath);
            else if (name == QLatin1String("mask"))
                Reference(value, kMask);
            else if (name.startsWith(QLatin1String("marker")))
                Reference(value, kMarker);
        }
        from = to + 1;
    }
}

void CSvgOmissions::Position(const tagAttributes& a, tagFrame& f)
{
    const bool moved = AnyNonZero(a.dx) || AnyNonZero(a.dy) || AnyNonZero(a.rotate);
    const QVarLengthArray<double, 2> x = ListNumbers(a.x), y = ListNumbers(a.y);
    if (f.kind == kText) {
        // Qt sets the whole text from its first position.
        f.x = x.isEmpty() ? 0 : x[0];
        f.y = y.isEmpty() ? 0 : y[0];
        if (moved || x.size() > 1 || y.size() > 1)
            Add(kWhyTextParts);
        return;
    }
    // Null means the attribute was not given. One given but empty goes on to the test below.
    if (!moved && a.x.isNull() && a.y.isNull())
        return;
    // A part placed where the text begins, before anything else of it,
    // stands where Qt sets it (a text of one line as editors write it).
    if (m_vecStack.size() < 2) {
        Add(kWhyTextParts);
        return;
    }
    // The parent is the frame below the part's own. With a text at 10,20, a first tspan at 10,20
    // passes; a second at 10,35 does not, as the first has set started and 35 is not the text's y.
    // A placed tspan within another tspan is recorded too, its parent being no text.
    const tagFrame& text = m_vecStack[m_vecStack.size() - 2];
    const bool first = text.kind == kText && !text.started && !moved && x.size() <= 1 && y.size() <= 1 &&
                       (x.isEmpty() || x[0] == text.x) && (y.isEmpty() || y[0] == text.y);
    if (!first)
        Add(kWhyTextParts);
}

void CSvgOmissions::Start(std::string_view local, const QString& id, const tagAttributes& a)
{
    tagFrame f;
    f.id = id;
    f.kind = Kind(local);
    f.drawable = f.kind == kShape || f.kind == kText;
    const bool nested = !m_vecStack.empty();
    const eKind parent = nested ? m_vecStack.back().kind : kOther;
    // Being in defs is handed down from frame to frame, so it holds at any depth. The defs frame
    // itself does not count as inside.
    if (nested)
        f.inDefs = m_vecStack.back().inDefs || parent == kDefs;
    // One bit for each kind, since elements of different kinds may share an id: a clipPath (bit
    // 10) and a mask (bit 11) of the same id give 1024 + 2048 = 3072, and references to either are
    // found.
    if (Unplaced(f.kind) && !id.isEmpty())
        m_mapKinds[id] |= 1u << f.kind;
    m_vecStack.push_back(std::move(f));
    // This reference holds because the calls below add sites and never frames.
    tagFrame& self = m_vecStack.back();
    if (self.kind == kSvg && nested)
        Add(kWhyNestedSvg);
    if (self.kind == kForeign && parent != kSwitch)
        Add(kWhyForeign);
    if (self.kind == kTextLeftOut) {
        // What a textPath or tref refers to draws nothing when the file lacks it.
        const QString href = a.href.trimmed();
        // The target is kept without a kind, so Finish asks only whether the file holds the id.
        // Anything else, a missing href included, is recorded without a target and needs no such
        // test.
        if (href.startsWith(QLatin1Char('#')))
            Add(kWhyTextLeftOut, href.mid(1));
        else
            Add(kWhyTextLeftOut);
    }
    if (self.kind == kText || self.kind == kTspan)
        Position(a, self);
    if (!a.style.isNull())
        Declarations(a.style);
    if (!a.clipPath.isNull())
        Reference(a.clipPath, kClipPath);
    if (!a.mask.isNull())
        Reference(a.mask, kMask);
    for (const QString* marker : {&a.markerStart, &a.markerMid, &a.markerEnd})
        if (!marker->isNull())
            Reference(*marker, kMarker);
    // Set last, so that Position above still sees whether anything came before this element.
    if (nested)
        m_vecStack[m_vecStack.size() - 2].started = true;
}

void CSvgOmissions::End()
{
    if (m_vecStack.empty())
        return;
    const tagFrame& f = m_vecStack.back();
    // Qt knows none of these elements and draws what they hold in their place.
    if (Unplaced(f.kind) && f.drawable)
        Add(kWhyUnplaced, QString(), kOther, true);
    // Character data may come in pieces that split a declaration, so the style is read only once
    // it is complete.
    if (f.kind == kStyle) {
        Declarations(m_strCss);
        m_strCss.clear();
    }
    // Copied first, because pop_back destroys the frame f refers to.
    const bool drawable = f.drawable;
    m_vecStack.pop_back();
    if (!m_vecStack.empty())
        m_vecStack.back().drawable |= drawable;
}

bool CSvgOmissions::WantsCharacters() const
{
    return !m_vecStack.empty() && (m_vecStack.back().kind == kText || m_vecStack.back().kind == kStyle);
}

void CSvgOmissions::Characters(QStringView text)
{
    if (m_vecStack.empty())
        return;
    tagFrame& f = m_vecStack.back();
    // White space before a first tspan does not start the text, so an indented file still passes
    // the test in Position.
    if (f.kind == kStyle)
        m_strCss += text;
    else if (f.kind == kText && !Blank(text))
        f.started = true;
}

std::vector<QString> CSvgOmissions::Patterns() const
{
    std::vector<QString> ids;
    for (const auto& [id, kinds] : m_mapKinds)
        if (kinds & (1u << kPattern))
            ids.push_back(id);
    return ids;
}

bool CSvgOmissions::Finish(const std::function<bool(const QString& id)>& holds,
                           const std::function<std::set<QString>()>& used) const
{
    std::set<QString> placed;
    bool placedKnown = false;
    // A site stands only if it passes both tests: its target, when it has one, exists and is of
    // the right kind, and it is drawn where it stands or through a placed owner. A clip-path
    // naming an id that belongs to no clipPath is therefore no ground for refusal.
    for (const tagSite& s : m_vecSites) {
        if (!s.target.isEmpty()) {
            if (s.targetKind == kOther) {
                if (!holds(s.target))
                    continue;
            } else {
                const auto it = m_mapKinds.find(s.target);
                if (it == m_mapKinds.end() || !(it->second & (1u << s.targetKind)))
                    continue;
            }
        }
        if (!s.direct) {
            // The uses are asked for at most once, and not at all when no remaining site lies in
            // defs.
            if (!placedKnown) {
                placed = used();
                placedKnown = true;
            }
            bool any = false;
            for (const QString& owner : s.owners)
                any = any || placed.count(owner) > 0;
            if (!any)
                continue;
        }
        tagVectorReadWhy why;
        why.key = s.reason->key;
        SetVectorReadError(CString(s.reason->text), why);
        return false;
    }
    return true;
}
