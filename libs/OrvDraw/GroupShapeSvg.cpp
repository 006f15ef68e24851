// SVG reader: Qt Svg renders the file onto a paint device of ours whose
// engine records every path, shape and text outline it is given with its
// transform; Qt's user unit is 1/90 inch, so "mm" sizes come out exact.
// The shapes are made once Qt's document is gone, in the room it leaves,
// from the paths it painted (kept shared, not copied), each let go as its
// shapes are made: the document and the shapes are never held at once.
// Path data longer than Qt reads is read by the program (SvgLongPaths.h).
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextItem>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "GroupShape.h"
#include "Heap.h"
#include "PointMap.h"
#include "QtSvgWarnings.h"
#include "SvgLongPaths.h"
#include "SvgOmissions.h"
#include "TextOutline.h"
#include "VectorLimits.h"
#include "VectorShapeSink.h"

namespace {
constexpr double kMmPerUserUnit = 25.4 / 90.0;

class CRecordingEngine : public QPaintEngine {
public:
    CRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }
    void updateState(const QPaintEngineState& s) override
    {
        if (s.state() & DirtyTransform)
            m_transform = s.transform();
        if (s.state() & DirtyPen)
            m_bPen = s.pen().style() != Qt::NoPen;
        if (s.state() & DirtyBrush)
            m_bBrush = s.brush().style() != Qt::NoBrush;
    }
    void drawPath(const QPainterPath& p) override
    {
        // A long path's stand-in is painted as the whole path.
        const QPainterPath* whole = m_pLongPaths ? m_pLongPaths->Find(p) : nullptr;
        Record(whole ? *whole : p, Pass(m_bPen, m_bBrush));
    }
    void drawPolygon(const QPointF* pts, int n, PolygonDrawMode mode) override
    {
        if (n <= 0)
            return;
        QPainterPath p;
        p.moveTo(pts[0]);
        for (int i = 1; i < n; ++i)
            p.lineTo(pts[i]);
        if (mode != PolylineMode)
            p.closeSubpath();
        Record(p, Pass(m_bPen, mode != PolylineMode && m_bBrush));
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF& pt, const QTextItem& ti) override
    {
        QPainterPath p;
        m_outline.AddLine(p, pt, ti.font(), ti.text());
        Record(p, kText);
    }

    // The long paths whose stand-ins Qt paints (null: none), while it paints.
    void SetLongPaths(const CSvgLongPaths* paths) { m_pLongPaths = paths; }

    // The shapes of the figures recorded, in their order, until sink
    // fails; each figure's path is let go once its shapes are made.
    void Replay(CVectorShapeSink& sink)
    {
        size_t transform = SIZE_MAX;
        for (tagPainted& f : m_dequePainted) {
            if (sink.Failed())
                break;
            if (f.transform != transform) {
                // To millimetres once per change, not once per figure.
                transform = f.transform;
                m_t = m_vecTransforms[transform] * m_toMm;
                m_tType = m_t.type();
            }
            Shape(sink, f.path, f.pass);
            f.path = QPainterPath();
        }
        m_dequePainted.clear();
    }

private:
    // What a drawing call shows: Qt Svg fills a figure, then strokes it
    // again in a call of its own.
    enum ePass : unsigned char { kHidden, kFill, kStroke, kBoth, kText };
    static ePass Pass(bool pen, bool brush) { return pen ? (brush ? kBoth : kStroke) : (brush ? kFill : kHidden); }

    // A figure painted: Qt's own path (shared with its document, not
    // copied) with the transform it was painted with.
    struct tagPainted {
        QPainterPath path;
        uint32_t transform;
        ePass pass;
    };
    void Record(const QPainterPath& p, ePass pass)
    {
        // A stopped read keeps nothing more; the shapes are not made.
        if (m_bStopped || (++m_nCalls % VECTOR_STOP_CHECK_EVERY == 0 && (m_bStopped = VectorReadStopped())))
            return;
        // A stroke left out as the fill before it counts its elements once
        // in the shapes: past twice their limit, the shapes fail at or
        // before the last figure taken.
        if (m_nElements > 2 * VECTOR_MAX_POINTS)
            return;
        if (pass == kHidden) {
            // It matters only as the call after a fill, which it parts
            // from a stroke.
            if (!m_dequePainted.empty() && m_dequePainted.back().pass == kFill)
                m_dequePainted.push_back({QPainterPath(), m_dequePainted.back().transform, pass});
            return;
        }
        if (m_transform != m_vecTransforms.back())
            m_vecTransforms.push_back(m_transform);
        m_nElements += size_t(p.elementCount());
        m_dequePainted.push_back({p, uint32_t(m_vecTransforms.size() - 1), pass});
    }

    void Shape(CVectorShapeSink& sink, const QPainterPath& p, ePass pass)
    {
        const bool afterFill = m_bFilled;
        m_bFilled = false;
        if (pass == kHidden)
            return;
        const int n = Map(p);
        // The stroke of the figure just filled is the same outline: one
        // shape, not two laid on each other.
        if (pass == kStroke && afterFill && m_vecMapped.size() == m_vecFilled.size() &&
            std::equal(m_vecMapped.begin(), m_vecMapped.end(), m_vecFilled.begin(), SameElement))
            return;
        if (pass == kFill) {
            m_vecFilled.swap(m_vecMapped);
            m_bFilled = true;
            sink.AddPath(m_vecFilled.data(), n);
            return;
        }
        sink.AddPath(m_vecMapped.data(), n);
    }
    static bool SameElement(const QPainterPath::Element& a, const QPainterPath::Element& b)
    {
        return a.type == b.type && a.x == b.x && a.y == b.y;
    }
    // The figure in millimetres into m_vecMapped; its element count.
    int Map(const QPainterPath& p)
    {
        if (m_tType >= QTransform::TxProject) {
            const QPainterPath mapped = m_t.map(p);
            const int n = mapped.elementCount();
            m_vecMapped.resize(size_t(n));
            for (int i = 0; i < n; ++i)
                m_vecMapped[size_t(i)] = mapped.elementAt(i);
            return n;
        }
        // Mapped point by point straight into a list kept for the next
        // figure, with QTransform::map's arithmetic for each kind of
        // transform (the same values to the bit), without a call per point.
        const int n = p.elementCount();
        m_vecMapped.resize(size_t(n));
        QPainterPath::Element* out = m_vecMapped.data();
        for (int i = 0; i < n; ++i)
            out[i] = p.elementAt(i);
        MapElements(m_t, out, size_t(n));
        return n;
    }
    std::deque<tagPainted> m_dequePainted;
    const CSvgLongPaths* m_pLongPaths = nullptr;
    // The painter's transform now, and each one figures were painted with.
    QTransform m_transform;
    std::vector<QTransform> m_vecTransforms = std::vector<QTransform>(1);
    size_t m_nElements = 0;
    size_t m_nCalls = 0;
    bool m_bStopped = false;
    std::vector<QPainterPath::Element> m_vecMapped;
    // The last figure recorded by a fill alone, while it was the last call.
    std::vector<QPainterPath::Element> m_vecFilled;
    bool m_bFilled = false;
    CTextOutline m_outline;
    // Millimetres with y up.
    const QTransform m_toMm = QTransform::fromScale(kMmPerUserUnit, -kMmPerUserUnit);
    // The transform of the figure being shaped, then to millimetres.
    QTransform m_t = m_toMm;
    QTransform::TransformationType m_tType = m_t.type();
    bool m_bPen = true, m_bBrush = true;
};

class CRecordingDevice : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &m_engine; }
    CRecordingEngine& Engine() { return m_engine; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
            case PdmWidth:
            case PdmHeight:
                return 100000;
            case PdmWidthMM:
            case PdmHeightMM:
                return int(100000 * 25.4 / 90);
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 90;
            case PdmDepth:
                return 32;
            case PdmNumColors:
                return INT_MAX;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    mutable CRecordingEngine m_engine;
};

// The file's bytes as Qt Svg's parser takes them, a piece at a time: a
// stopped read ends the document where it is, and Qt's parse with it (given
// the bytes whole, Qt parses them to their end, seconds for a big file).
class CStoppableBytes : public QBuffer {
public:
    explicit CStoppableBytes(QByteArray* data) : QBuffer(data) { open(QIODevice::ReadOnly); }
    // The reader asks the device whether a document that ended early may
    // go on: a stopped one is at its end.
    bool atEnd() const override { return m_bStopped || QBuffer::atEnd(); }

protected:
    qint64 readData(char* out, qint64 max) override
    {
        if (m_bStopped || (m_bStopped = VectorReadStopped()))
            return -1;
        return QBuffer::readData(out, std::min<qint64>(max, kPiece));
    }

private:
    static constexpr qint64 kPiece = 64 * 1024;
    bool m_bStopped = false;
};

// An image's reference that is not its own data ("data:"): Qt Svg would
// open any local path it names, a pipe or a device too, and wait on it.
bool IsExternalImage(const QXmlStreamAttributes& attributes)
{
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name() == QLatin1String("href") && !a.value().trimmed().startsWith(QLatin1String("data:")))
            return true;
    return false;
}

// A plain colour Qt paints with where the file names a pattern of this id
// (CSvgOmissions::Patterns).
constexpr const char* kPatternStandIn = "solidColor";

// The file again, through the XML writer: without the references of its
// images to files (pictures are not taken into the drawing anyway, the
// recording engine keeps paths only, so nothing a file names is ever opened
// for them), with stand-ins for its long path data and, at the root's end,
// for its patterns. False, the reason set, when the read was stopped or a
// long path refused.
bool WriteAnew(QByteArray& data, bool bImages, CSvgLongPaths& longPaths, const std::vector<QString>& patterns)
{
    QByteArray out;
    QXmlStreamReader xml(data);
    QXmlStreamWriter writer(&out);
    int depth = 0;
    for (size_t n = 1; !xml.atEnd(); ++n) {
        if (n % VECTOR_STOP_CHECK_EVERY == 0 && VectorReadStopped()) {
            SetVectorReadError(L"the read was stopped");
            return false;
        }
        xml.readNext();
        if (xml.hasError())
            break;
        const bool start = xml.tokenType() == QXmlStreamReader::StartElement;
        depth += start ? 1 : 0;
        if (xml.tokenType() == QXmlStreamReader::EndElement && --depth == 0)
            for (const QString& id : patterns) {
                writer.writeEmptyElement(QLatin1String(kPatternStandIn));
                writer.writeAttribute(QStringLiteral("id"), id);
                writer.writeAttribute(QStringLiteral("solid-color"), QStringLiteral("black"));
            }
        const bool image = start && bImages && xml.name() == QLatin1String("image");
        const bool path = start && xml.name() == QLatin1String("path") &&
                          xml.attributes().value(QLatin1String("d")).size() >= SVG_LONG_PATH_CHARS;
        if (!image && !path) {
            writer.writeCurrentToken(xml);
            continue;
        }
        writer.writeStartElement(xml.namespaceUri().toString(), xml.name().toString());
        for (const QXmlStreamNamespaceDeclaration& ns : xml.namespaceDeclarations())
            writer.writeNamespace(ns.namespaceUri().toString(), ns.prefix().toString());
        for (const QXmlStreamAttribute& a : xml.attributes()) {
            if (image && a.name() == QLatin1String("href") && !a.value().trimmed().startsWith(QLatin1String("data:")))
                continue;
            if (path && a.qualifiedName() == QLatin1String("d")) {
                const QByteArray standIn = longPaths.Take(a.value());
                if (standIn.isEmpty())
                    return false;
                writer.writeAttribute(QStringLiteral("d"), QString::fromLatin1(standIn));
                continue;
            }
            writer.writeAttribute(a);
        }
    }
    // The check before has read the file whole: only a stop leaves it short.
    if (xml.hasError()) {
        SetVectorReadError(L"the file is not well-formed XML");
        return false;
    }
    data = std::move(out);
    return true;
}

// Stand-ins for the patterns put before the root's end tag, at this place of
// the file's bytes.
void PutPatternStandIns(QByteArray& data, qsizetype at, const std::vector<QString>& patterns)
{
    QByteArray standIns;
    for (const QString& id : patterns)
        standIns +=
            QByteArray("<") + kPatternStandIn + " id=\"" + id.toHtmlEscaped().toUtf8() + "\" solid-color=\"black\"/>";
    data.insert(at, standIns);
}

// Stand-ins for the long path data at these places of the file's bytes,
// written over it, the rest of each place filled with spaces.
bool PutStandIns(QByteArray& data, const std::vector<std::pair<qsizetype, qsizetype>>& places, CSvgLongPaths& longPaths)
{
    char* bytes = places.empty() ? nullptr : data.data();
    for (const auto& [at, size] : places) {
        const QByteArray standIn = longPaths.Take(QString::fromUtf8(bytes + at, size));
        if (standIn.isEmpty())
            return false;
        std::memcpy(bytes + at, standIn.constData(), size_t(standIn.size()));
        std::memset(bytes + at + standIn.size(), ' ', size_t(size - standIn.size()));
    }
    return true;
}

// Qt Svg follows "use" references as they stand: a file whose elements
// refer to themselves, or that multiplies its elements through references,
// is refused before it is rendered, and so is one CSvgOmissions finds Qt
// would draw other than it shows. The cost of an element is the elements
// it draws, its references counted in full. Qt draws what a use places one
// call deeper than the use and follows a chain of gradients one call per
// link, so elements nested deeper than the readers' bound, counting the
// levels uses place them at, and longer chains of gradients are refused too
// (a chain of a hundred thousand ran either out of stack). Where the file
// gives one id to several elements, a use may stand for any of them (Qt
// takes the last one known when it meets the use).
class CSvgCheck {
public:
    // The root's width and height in Qt's user units (0 when not given).
    QSizeF m_size;
    // An "image" names a file or an address rather than holding its data.
    bool m_bExternalImages = false;
    // Where path data too long for Qt lies in the file's bytes, when they
    // were read straight; met by the XML reader, the file is written anew.
    std::vector<std::pair<qsizetype, qsizetype>> m_vecLongPaths;
    bool m_bLongPathsRead = false;
    // Where the root's end tag begins, when the file's bytes were read
    // straight (-1: not known).
    qsizetype m_nRootEnd = -1;
    // The ids of the file's patterns, which Qt is given plain colours for.
    std::vector<QString> Patterns() const { return m_omissions.Patterns(); }
    // The file holds an element of this id.
    bool HoldsId(const QString& id) const { return m_mapIds.count(id) > 0; }
    bool Run(const QByteArray& data)
    {
        // A plain file is read straight from its bytes; whatever that
        // reading cannot vouch for goes through the XML reader.
        const int plain = Scan(data);
        if (plain != kUnsure)
            return plain == kGood;
        *this = CSvgCheck();
        return Read(data);
    }

private:
    enum { kBad, kGood, kUnsure };
    // A use within an element, levels below it (the element's own: 0).
    struct tagUse {
        QString id;
        int depth = 0;
    };
    struct tagFrame {
        QString id;
        size_t count = 0;
        int height = 1;  // the levels of the element's own tree
        std::vector<tagUse> uses;
    };
    // The elements of one id, together.
    struct tagNode {
        size_t count = 0;
        int height = 1;
        std::vector<tagUse> uses;
        int state = 0;  // 0 new, 1 on the path, 2 done
        double cost = 0;
        int reach = 0;  // the levels it takes drawn, with what its uses place
    };
    // A gradient and the one it takes its stops from (Qt drops a leading
    // '#'). Qt knows the first gradient of an id; each is followed here.
    struct tagGradient {
        QString id, link;
    };
    // What the check takes of one element.
    struct tagElement {
        std::string_view local;  // its name without a prefix
        QString id, width, height;
        QString href, xlinkHref;  // as given; a use's target starts with '#'
        bool bUse = false;
        bool bGradient = false;
        bool bExternalImage = false;
        CSvgOmissions::tagAttributes look;
    };

    bool Read(const QByteArray& data)
    {
        QXmlStreamReader xml(data);
        while (!xml.atEnd()) {
            const auto tok = xml.readNext();
            if (tok == QXmlStreamReader::StartElement) {
                const QXmlStreamAttributes attributes = xml.attributes();
                const QByteArray local = xml.name().toUtf8();
                tagElement e;
                e.local = std::string_view(local.constData(), size_t(local.size()));
                e.id = attributes.value(QLatin1String("id")).toString();
                if (m_nElements == 0) {
                    e.width = attributes.value(QLatin1String("width")).toString();
                    e.height = attributes.value(QLatin1String("height")).toString();
                }
                e.bExternalImage = xml.name() == QLatin1String("image") && IsExternalImage(attributes);
                if (xml.name() == QLatin1String("path") &&
                    attributes.value(QLatin1String("d")).size() >= SVG_LONG_PATH_CHARS)
                    m_bLongPathsRead = true;
                e.bUse = xml.name() == QLatin1String("use");
                e.bGradient =
                    xml.name() == QLatin1String("linearGradient") || xml.name() == QLatin1String("radialGradient");
                if (e.bUse || e.bGradient || Linked(e.local)) {
                    e.xlinkHref = attributes.value(QLatin1String("xlink:href")).toString();
                    e.href = attributes.value(QLatin1String("href")).toString();
                }
                Look(attributes, e);
                if (!Start(std::move(e)))
                    return false;
            } else if (tok == QXmlStreamReader::EndElement) {
                if (!End())
                    return false;
            } else if (tok == QXmlStreamReader::Characters && m_omissions.WantsCharacters()) {
                m_omissions.Characters(xml.text());
            }
        }
        if (xml.hasError())
            return Refuse(L"the file is not well-formed XML");
        return Finish();
    }

    // Whether an element's href is a reference the check follows besides a
    // use's and a gradient's.
    static bool Linked(std::string_view local) { return local == "textPath" || local == "tref"; }
    // Where CSvgOmissions takes an attribute of the file's bytes; null: nowhere.
    static QString* Look(std::string_view key, std::string_view value, bool position, CSvgOmissions::tagAttributes& a)
    {
        if (key == "style")
            return CSvgOmissions::NamesReference(value) ? &a.style : nullptr;
        if (key == "clip-path")
            return &a.clipPath;
        if (key == "mask")
            return &a.mask;
        if (key == "marker-start")
            return &a.markerStart;
        if (key == "marker-mid")
            return &a.markerMid;
        if (key == "marker-end")
            return &a.markerEnd;
        if (!position)
            return nullptr;
        return key == "x"        ? &a.x
               : key == "y"      ? &a.y
               : key == "dx"     ? &a.dx
               : key == "dy"     ? &a.dy
               : key == "rotate" ? &a.rotate
                                 : nullptr;
    }
    // What CSvgOmissions takes of an element, through the XML reader.
    static void Look(const QXmlStreamAttributes& attributes, tagElement& e)
    {
        CSvgOmissions::tagAttributes& a = e.look;
        const auto take = [&attributes](const char* name, QString& into) {
            if (attributes.hasAttribute(QLatin1String(name)))
                into = attributes.value(QLatin1String(name)).toString();
        };
        const QStringView style = attributes.value(QLatin1String("style"));
        if (CSvgOmissions::NamesReference(style))
            a.style = style.toString();
        take("clip-path", a.clipPath);
        take("mask", a.mask);
        take("marker-start", a.markerStart);
        take("marker-mid", a.markerMid);
        take("marker-end", a.markerEnd);
        if (CSvgOmissions::TakesPosition(e.local)) {
            take("x", a.x);
            take("y", a.y);
            take("dx", a.dx);
            take("dy", a.dy);
            take("rotate", a.rotate);
        }
    }

    // The file's own bytes, for the common file: UTF-8, no document type,
    // names of plain letters, values of interest without references. kUnsure
    // for anything else and for every fault of form, so that the XML reader
    // judges those as before.
    int Scan(const QByteArray& data)
    {
        std::string_view rest(data.constData(), size_t(data.size()));
        auto starts = [&rest](std::string_view s) { return rest.substr(0, s.size()) == s; };
        auto skipTo = [&rest](std::string_view s) {
            const size_t at = rest.find(s);
            if (at == std::string_view::npos)
                return false;
            rest.remove_prefix(at + s.size());
            return true;
        };
        auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
        auto skipSpace = [&]() {
            size_t n = 0;
            while (n < rest.size() && space(rest[n]))
                ++n;
            rest.remove_prefix(n);
            return n > 0;
        };
        auto name = [&rest]() {
            size_t n = 0;
            while (n < rest.size()) {
                const char c = rest[n];
                const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
                if (!letter && (n == 0 || !((c >= '0' && c <= '9') || c == '.' || c == '-')))
                    break;
                ++n;
            }
            const std::string_view v = rest.substr(0, n);
            rest.remove_prefix(n);
            return v;
        };
        if (starts("\xEF\xBB\xBF"))
            rest.remove_prefix(3);
        if (starts("<?xml") && rest.size() > 5 && space(rest[5])) {
            const size_t end = rest.find("?>");
            if (end == std::string_view::npos)
                return kUnsure;
            const std::string_view decl = rest.substr(0, end);
            const size_t enc = decl.find("encoding");
            if (enc != std::string_view::npos) {
                const std::string_view v = decl.substr(enc + 8);
                const size_t q = v.find_first_of("'\"");
                if (q == std::string_view::npos || v.size() < q + 7 ||
                    QByteArray(v.data() + q + 1, 5).toLower() != "utf-8" || v[q + 6] != v[q])
                    return kUnsure;
            }
            rest.remove_prefix(end + 2);
        }
        // The open elements, each with the prefixes declared outside it.
        std::vector<std::pair<std::string_view, size_t>> open;
        std::vector<std::string_view> prefixes, attributeNames;
        bool rootDone = false;
        while (!rest.empty()) {
            const size_t lt = rest.find('<');
            if (open.empty())
                for (size_t i = 0; i < std::min(lt, rest.size()); ++i)
                    if (!space(rest[i]))
                        return kUnsure;  // text beside the root
            if (lt == std::string_view::npos)
                break;
            if (lt > 0 && m_omissions.WantsCharacters())
                m_omissions.Characters(QString::fromUtf8(rest.data(), qsizetype(lt)));
            rest.remove_prefix(lt + 1);
            if (starts("!--")) {
                if (!skipTo("-->"))
                    return kUnsure;
                continue;
            }
            if (starts("![CDATA[")) {
                const std::string_view cdata = rest.substr(8);
                if (open.empty() || !skipTo("]]>"))
                    return kUnsure;
                if (m_omissions.WantsCharacters())
                    m_omissions.Characters(QString::fromUtf8(cdata.data(), qsizetype(cdata.find("]]>"))));
                continue;
            }
            if (starts("?")) {
                rest.remove_prefix(1);
                const std::string_view target = name();
                if (target.empty() || QByteArray(target.data(), qsizetype(target.size())).toLower() == "xml" ||
                    !skipTo("?>"))
                    return kUnsure;
                continue;
            }
            if (starts("!"))
                return kUnsure;  // a document type may declare entities and defaults
            if (starts("/")) {
                const qsizetype endTag = qsizetype(rest.data() - data.constData()) - 1;
                rest.remove_prefix(1);
                const std::string_view n = name();
                skipSpace();
                if (open.empty() || n != open.back().first || !starts(">"))
                    return kUnsure;
                rest.remove_prefix(1);
                prefixes.resize(open.back().second);
                open.pop_back();
                rootDone = open.empty();
                if (rootDone)
                    m_nRootEnd = endTag;
                if (!End())
                    return kBad;
                continue;
            }
            if (rootDone)
                return kUnsure;
            const std::string_view element = name();
            if (element.empty())
                return kUnsure;
            const std::string_view local = element.substr(element.find(':') + 1);
            tagElement e;
            e.local = local;
            e.bUse = local == "use";
            e.bGradient = local == "linearGradient" || local == "radialGradient";
            const bool linked = e.bUse || e.bGradient || Linked(local);
            const bool position = CSvgOmissions::TakesPosition(local);
            const bool image = local == "image";
            const bool path = local == "path";
            attributeNames.clear();
            const size_t scope = prefixes.size();
            bool closed = false;
            for (;;) {
                const bool gap = skipSpace();
                if (starts(">"))
                    break;
                if (starts("/>")) {
                    closed = true;
                    break;
                }
                const std::string_view key = name();
                if (!gap || key.empty())
                    return kUnsure;
                skipSpace();
                if (!starts("="))
                    return kUnsure;
                rest.remove_prefix(1);
                skipSpace();
                if (rest.empty() || (rest[0] != '\'' && rest[0] != '"'))
                    return kUnsure;
                const size_t close = rest.find(rest[0], 1);
                if (close == std::string_view::npos)
                    return kUnsure;
                const std::string_view value = rest.substr(1, close - 1);
                rest.remove_prefix(close + 1);
                if (value.find('<') != std::string_view::npos ||
                    std::find(attributeNames.begin(), attributeNames.end(), key) != attributeNames.end())
                    return kUnsure;
                const std::string_view keyLocal = key.substr(key.find(':') + 1);
                // Two names of one namespace may look different: any two
                // prefixed names alike after the prefix are left to the reader.
                if (keyLocal.size() < key.size())
                    for (const std::string_view other : attributeNames)
                        if (other.size() > keyLocal.size() && other.substr(other.find(':') + 1) == keyLocal)
                            return kUnsure;
                attributeNames.push_back(key);
                if (key.substr(0, 6) == "xmlns:") {
                    if (value.empty() || keyLocal == "xml" || keyLocal == "xmlns")
                        return kUnsure;
                    prefixes.push_back(keyLocal);
                }
                QString* into = key == "id"                           ? &e.id
                                : key == "href" && linked             ? &e.href
                                : key == "xlink:href" && linked       ? &e.xlinkHref
                                : key == "width" && m_nElements == 0  ? &e.width
                                : key == "height" && m_nElements == 0 ? &e.height
                                                                      : Look(key, value, position, e.look);
                if (path && key == "d" && value.size() >= size_t(SVG_LONG_PATH_CHARS)) {
                    // Read from the bytes as they stand: a reference in them is the reader's.
                    if (value.find('&') != std::string_view::npos)
                        return kUnsure;
                    m_vecLongPaths.emplace_back(qsizetype(value.data() - data.constData()), qsizetype(value.size()));
                    continue;
                }
                const bool href = image && keyLocal == "href";
                if (!into && !href)
                    continue;
                if (value.find('&') != std::string_view::npos)
                    return kUnsure;
                // As the XML reader gives values: a line end or tab is a space.
                QString v = QString::fromUtf8(value.data(), qsizetype(value.size()));
                v.replace(QLatin1String("\r\n"), QLatin1String(" "));
                for (QChar& c : v)
                    if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t'))
                        c = QLatin1Char(' ');
                if (href && !v.trimmed().startsWith(QLatin1String("data:")))
                    e.bExternalImage = true;
                if (into && into->isNull())
                    *into = v;
            }
            // Prefixes are known once the element's own declarations are.
            if (!Declared(element, prefixes))
                return kUnsure;
            for (const std::string_view key : attributeNames)
                if (key.substr(0, 6) != "xmlns:" && !Declared(key, prefixes))
                    return kUnsure;
            rest.remove_prefix(closed ? 2 : 1);
            if (!Start(std::move(e)))
                return kBad;
            if (closed) {
                prefixes.resize(scope);
                rootDone = open.empty();
                if (!End())
                    return kBad;
            } else {
                open.emplace_back(element, scope);
            }
        }
        if (!open.empty() || !rootDone)
            return kUnsure;
        return Finish() ? kGood : kBad;
    }
    // A name's prefix is one the file declares ("xml" always is).
    static bool Declared(std::string_view qualified, const std::vector<std::string_view>& prefixes)
    {
        const size_t colon = qualified.find(':');
        if (colon == std::string_view::npos)
            return true;
        const std::string_view prefix = qualified.substr(0, colon);
        if (colon == 0 || colon + 1 == qualified.size() || qualified.find(':', colon + 1) != std::string_view::npos)
            return false;
        return prefix == "xml" || std::find(prefixes.begin(), prefixes.end(), prefix) != prefixes.end();
    }

    bool Start(tagElement&& e)
    {
        if (++m_nElements > VECTOR_MAX_SHAPES)
            return RefuseShapes(L"the file holds too many elements");
        if (m_vecStack.size() > size_t(VECTOR_MAX_DEPTH))
            return RefuseDepth();
        if (m_nElements % VECTOR_STOP_CHECK_EVERY == 0 && VectorReadStopped())
            return Refuse(L"the read was stopped");
        if (m_nElements == 1)
            m_size = QSizeF(Length(e.width), Length(e.height));
        e.look.href = e.xlinkHref.isEmpty() ? e.href : e.xlinkHref;
        m_omissions.Start(e.local, e.id, e.look);
        tagFrame f;
        f.id = std::move(e.id);
        f.count = 1;
        if (e.bExternalImage)
            m_bExternalImages = true;
        const QString& href = e.xlinkHref.isEmpty() ? e.href : e.xlinkHref;
        if (e.bUse && href.startsWith(QLatin1Char('#')))
            f.uses.push_back({href.mid(1), 0});
        if (e.bGradient)
            m_vecGradients.push_back({f.id, href.startsWith(QLatin1Char('#')) ? href.mid(1) : href});
        m_vecStack.push_back(std::move(f));
        return true;
    }
    bool End()
    {
        m_omissions.End();
        if (m_vecStack.size() <= 1)
            return true;
        tagFrame f = std::move(m_vecStack.back());
        m_vecStack.pop_back();
        if (!f.id.isEmpty()) {
            tagNode& n = m_mapIds[f.id];
            n.count = std::max(n.count, f.count);
            n.height = std::max(n.height, f.height);
            n.uses.insert(n.uses.end(), f.uses.begin(), f.uses.end());
        }
        tagFrame& parent = m_vecStack.back();
        parent.count += f.count;
        parent.height = std::max(parent.height, f.height + 1);
        for (tagUse& u : f.uses)
            parent.uses.push_back({std::move(u.id), u.depth + 1});
        if (parent.uses.size() > VECTOR_MAX_SHAPES)
            return RefuseShapes(L"the file holds too many references");
        return true;
    }
    bool Finish()
    {
        // The root frame stands above the root element: its uses' depths
        // are the levels at which the file holds them.
        double total = double(m_vecStack.front().count);
        for (const tagUse& u : m_vecStack.front().uses) {
            total += Place(u.id, u.depth + 1).first;
            if (m_bCycle)
                return Refuse(L"the file refers to itself", L"IDS_SVG_SELF_REFERENCE");
            if (m_bDeep)
                return RefuseDepth();
            if (total > double(VECTOR_MAX_SHAPES))
                return RefuseShapes(L"the file multiplies its elements beyond the limit");
        }
        if (!CheckGradients())
            return false;
        return m_omissions.Finish([this](const QString& id) { return HoldsId(id); },
                                  [this] {
                                      // Every use ends in the frame above the root.
                                      std::set<QString> ids;
                                      for (const tagUse& u : m_vecStack.front().uses)
                                          ids.insert(u.id);
                                      return ids;
                                  });
    }
    // Qt's factors to its user unit (1/90 inch); percentages count as not given.
    static double Length(QStringView v)
    {
        static const struct {
            const char* unit;
            double f;
        } units[] = {{"mm", 90 / 25.4}, {"cm", 900 / 25.4}, {"in", 90}, {"pt", 1.25}, {"pc", 15}, {"px", 1}};
        QString t = v.trimmed().toString();
        double f = 1;
        for (const auto& u : units)
            if (t.endsWith(QLatin1String(u.unit))) {
                f = u.f;
                t.chop(2);
                break;
            }
        bool ok = false;
        const double d = t.toDouble(&ok);
        return ok && std::isfinite(d) && d > 0 && d < 1e7 ? d * f : 0;
    }
    // The reason, and what the operator is told: the language key of the
    // message, with a number it names.
    static bool Refuse(const wchar_t* reason, const wchar_t* key = nullptr, int number = 0)
    {
        tagVectorReadWhy why;
        why.key = key;
        why.numbers[0] = number;
        SetVectorReadError(CString(reason), why);
        return false;
    }
    // Past the shapes a file may make; the reason, not the bound, goes to
    // hosts, as before.
    static bool RefuseShapes(const wchar_t* reason)
    {
        return Refuse(reason, L"IDS_VECTOR_SHAPE_LIMIT", int(VECTOR_MAX_SHAPES));
    }
    static bool RefuseDepth()
    {
        CString why;
        why.Format(
            L"the file nests its elements more than %d levels deep (what a use places counts one level "
            L"below the use)",
            VECTOR_MAX_DEPTH);
        return Refuse(why.GetString(), L"IDS_VECTOR_DEPTH_LIMIT", VECTOR_MAX_DEPTH);
    }
    // The elements the element of this id draws placed at level at, its
    // references counted in full, and the levels it takes. The file is
    // marked as referring to itself or as too deep, and nothing is followed
    // past the bound: a chain of references costs no deeper calls than it.
    std::pair<double, int> Place(const QString& id, int at)
    {
        const auto it = m_mapIds.find(id);
        if (it == m_mapIds.end())
            return {0, 0};
        tagNode& n = it->second;
        if (n.state == 1) {
            m_bCycle = true;
            return {0, 0};
        }
        if (at - 1 + (n.state == 2 ? n.reach : n.height) > VECTOR_MAX_DEPTH) {
            m_bDeep = true;
            return {0, 0};
        }
        if (n.state == 2)
            return {n.cost, n.reach};
        n.state = 1;
        double c = double(n.count);
        int reach = n.height;
        for (const tagUse& u : n.uses) {
            // What the use places lies one level below the use.
            const auto [cost, levels] = Place(u.id, at + u.depth + 1);
            c += cost;
            reach = std::max(reach, u.depth + 1 + levels);
            if (m_bCycle || m_bDeep || c > 1e12)
                break;
        }
        n.state = 2;
        n.cost = c;
        n.reach = reach;
        return {c, reach};
    }
    // Every chain of gradients within the bound.
    bool CheckGradients()
    {
        std::map<QString, std::vector<QString>> links;
        for (const tagGradient& g : m_vecGradients)
            if (!g.id.isEmpty())
                links[g.id].push_back(g.link);
        std::map<QString, int> chains;
        for (const tagGradient& g : m_vecGradients)
            if (1 + Chain(g.link, 1, links, chains) > VECTOR_MAX_DEPTH) {
                CString why;
                why.Format(L"a gradient of the file takes its colours through a chain of more than %d gradients",
                           VECTOR_MAX_DEPTH);
                return Refuse(why.GetString(), L"IDS_SVG_GRADIENT_CHAIN", VECTOR_MAX_DEPTH);
            }
        return true;
    }
    // The gradients of a chain from the one of this id on, the chain already
    // `before` long; one past the bound once it is passed.
    static int Chain(const QString& id, int before, const std::map<QString, std::vector<QString>>& links,
                     std::map<QString, int>& chains)
    {
        const auto it = links.find(id);
        if (it == links.end())
            return 0;
        if (before >= VECTOR_MAX_DEPTH)
            return VECTOR_MAX_DEPTH + 1;
        const auto [known, fresh] = chains.try_emplace(id, 0);
        if (!fresh)
            return known->second;  // Qt stops at a gradient it has passed
        int longest = 0;
        for (const QString& link : it->second)
            longest = std::max(longest, Chain(link, before + 1, links, chains));
        known->second = 1 + longest;
        return known->second;
    }
    std::vector<tagFrame> m_vecStack = std::vector<tagFrame>(1);
    size_t m_nElements = 0;
    std::map<QString, tagNode> m_mapIds;
    std::vector<tagGradient> m_vecGradients;
    CSvgOmissions m_omissions;
    bool m_bCycle = false;
    bool m_bDeep = false;
};
}  // namespace

CGroupShape* CGroupShape::ParserSvgFile(const CString& path)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        SetVectorReadError(L"SVG files are read only in the program");
        return nullptr;
    }
    // The file's bytes, then Qt's document of the drawing and the paths it
    // painted, take several times the file; the bytes are the first of it.
    kvt::CHugePageRoom room(size_t(std::max<qint64>(0, QFileInfo(QString::fromWCharArray(path.GetString())).size())) *
                            16);
    QByteArray data;
    if (!ReadVectorFile(path, data))
        return nullptr;
    CSvgCheck check;
    if (!check.Run(data))
        return nullptr;
    CRecordingDevice dev;
    {
        CSvgLongPaths longPaths;
        const std::vector<QString> patterns = check.Patterns();
        const bool anew =
            check.m_bExternalImages || check.m_bLongPathsRead || (!patterns.empty() && check.m_nRootEnd < 0);
        if (anew ? !WriteAnew(data, check.m_bExternalImages, longPaths, patterns)
                 : !PutStandIns(data, check.m_vecLongPaths, longPaths))
            return nullptr;
        if (!anew && !patterns.empty())
            PutPatternStandIns(data, check.m_nRootEnd, patterns);
        dev.Engine().SetLongPaths(longPaths.IsEmpty() ? nullptr : &longPaths);
        // What Qt leaves out it says only in warnings and drawing messages:
        // a file it would read in part is refused.
        const CQtSvgWarnings warnings;
        QSvgRenderer renderer;
        bool loaded = false;
        {
            CStoppableBytes bytes(&data);
            QXmlStreamReader xml(&bytes);
            loaded = renderer.load(&xml) && renderer.isValid();
        }
        if (!loaded) {
            SetVectorReadError(VectorReadStopped() ? L"the read was stopped" : L"the file is not an SVG drawing");
            return nullptr;
        }
        data = QByteArray();  // the renderer holds the drawing now
        QPainter painter(&dev);
        // The drawing at its own size: the view box fills the root's width
        // and height (the view box alone when they are not given).
        QSizeF size = check.m_size;
        const QRectF vb = renderer.viewBoxF();
        if (size.width() <= 0)
            size.setWidth(vb.width() > 0 ? vb.width() : renderer.defaultSize().width());
        if (size.height() <= 0)
            size.setHeight(vb.height() > 0 ? vb.height() : renderer.defaultSize().height());
        renderer.render(&painter, QRectF(QPointF(0, 0), size));
        painter.end();
        // The figures recorded hold the long paths now: the rest goes with Qt's document.
        dev.Engine().SetLongPaths(nullptr);
        if (warnings.LostInput([&check](const QString& id) { return check.HoldsId(id); }))
            return nullptr;
    }
    auto group = std::make_unique<CGroupShape>();
    CVectorShapeSink sink(group.get());
    // Each shape bounded as it is made: the import places the group without
    // another pass over them.
    sink.TrackBounds();
    dev.Engine().Replay(sink);
    if (sink.Failed())
        return nullptr;
    if (!HasVectorShapes(*group))
        return nullptr;
    SetVectorReadBounds(group.get(), sink.GetBounds());
    return group.release();
}
