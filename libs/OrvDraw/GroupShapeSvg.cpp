// SVG reader: Qt Svg renders the file onto a paint device of ours whose
// engine records every path, shape and text outline it is given with its
// transform; Qt's user unit is 1/90 inch, so "mm" sizes come out exact.
#include <QFile>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextItem>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <map>

#include "GroupShape.h"
#include "TextOutline.h"
#include "VectorLimits.h"
#include "VectorShapeSink.h"

namespace {
constexpr double kMmPerUserUnit = 25.4 / 90.0;

class CRecordingEngine : public QPaintEngine {
public:
    explicit CRecordingEngine(CVectorShapeSink& sink) : QPaintEngine(QPaintEngine::AllFeatures), m_sink(sink)
    {
        // Millimetres with y up.
        m_toMm = QTransform::fromScale(kMmPerUserUnit, -kMmPerUserUnit);
    }
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }
    void updateState(const QPaintEngineState& s) override
    {
        if (s.state() & DirtyTransform)
            m_t = s.transform();
        if (s.state() & DirtyPen)
            m_bPen = s.pen().style() != Qt::NoPen;
        if (s.state() & DirtyBrush)
            m_bBrush = s.brush().style() != Qt::NoBrush;
    }
    void drawPath(const QPainterPath& p) override { Record(p, m_bPen || m_bBrush); }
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
        Record(p, m_bPen || (mode != PolylineMode && m_bBrush));
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF& pt, const QTextItem& ti) override
    {
        QPainterPath p;
        m_outline.AddLine(p, pt, ti.font(), ti.text());
        Record(p, true);
    }

private:
    void Record(const QPainterPath& p, bool visible)
    {
        if (visible && !m_sink.Failed())
            m_sink.AddPath((m_t * m_toMm).map(p));
    }
    CVectorShapeSink& m_sink;
    CTextOutline m_outline;
    QTransform m_t, m_toMm;
    bool m_bPen = true, m_bBrush = true;
};

class CRecordingDevice : public QPaintDevice {
public:
    explicit CRecordingDevice(CVectorShapeSink& sink) : m_engine(sink) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }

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

// An image's reference that is not its own data ("data:"): Qt Svg would
// open any local path it names, a pipe or a device too, and wait on it.
bool IsExternalImage(const QXmlStreamAttributes& attributes)
{
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name() == QLatin1String("href") && !a.value().trimmed().startsWith(QLatin1String("data:")))
            return true;
    return false;
}

// The file again without the references of its images to files. Pictures
// are not taken into the drawing anyway (the recording engine keeps paths
// only), so nothing a file names is ever opened for them.
QByteArray WithoutExternalImages(const QByteArray& data)
{
    QByteArray out;
    QXmlStreamReader xml(data);
    QXmlStreamWriter writer(&out);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.tokenType() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("image")) {
            writer.writeCurrentToken(xml);
            continue;
        }
        writer.writeStartElement(xml.namespaceUri().toString(), xml.name().toString());
        for (const QXmlStreamNamespaceDeclaration& ns : xml.namespaceDeclarations())
            writer.writeNamespace(ns.namespaceUri().toString(), ns.prefix().toString());
        for (const QXmlStreamAttribute& a : xml.attributes())
            if (a.name() != QLatin1String("href") || a.value().trimmed().startsWith(QLatin1String("data:")))
                writer.writeAttribute(a);
    }
    return out;
}

// Qt Svg follows "use" references as they stand: a file whose elements
// refer to themselves, or that multiplies its elements through references,
// is refused before it is rendered. The cost of an element is the elements
// it draws, its references counted in full.
class CSvgCheck {
public:
    // The root's width and height in Qt's user units (0 when not given).
    QSizeF m_size;
    // An "image" names a file or an address rather than holding its data.
    bool m_bExternalImages = false;
    bool Run(const QByteArray& data)
    {
        QXmlStreamReader xml(data);
        std::vector<tagFrame> stack(1);
        size_t elements = 0;
        while (!xml.atEnd()) {
            const auto tok = xml.readNext();
            if (tok == QXmlStreamReader::StartElement) {
                if (++elements > VECTOR_MAX_SHAPES || stack.size() > size_t(VECTOR_MAX_DEPTH))
                    return Refuse(L"the file is nested too deeply or holds too many elements");
                if (elements == 1)
                    m_size = QSizeF(Length(xml.attributes().value(QLatin1String("width"))),
                                    Length(xml.attributes().value(QLatin1String("height"))));
                tagFrame f;
                f.id = xml.attributes().value(QLatin1String("id")).toString();
                f.count = 1;
                if (xml.name() == QLatin1String("image") && IsExternalImage(xml.attributes()))
                    m_bExternalImages = true;
                if (xml.name() == QLatin1String("use")) {
                    QString href = xml.attributes().value(QLatin1String("xlink:href")).toString();
                    if (href.isEmpty())
                        href = xml.attributes().value(QLatin1String("href")).toString();
                    if (href.startsWith(QLatin1Char('#')))
                        f.uses.push_back(href.mid(1));
                }
                stack.push_back(std::move(f));
            } else if (tok == QXmlStreamReader::EndElement && stack.size() > 1) {
                tagFrame f = std::move(stack.back());
                stack.pop_back();
                if (!f.id.isEmpty())
                    m_mapIds[f.id] = {f.count, f.uses};
                stack.back().count += f.count;
                stack.back().uses.insert(stack.back().uses.end(), f.uses.begin(), f.uses.end());
                if (stack.back().uses.size() > VECTOR_MAX_SHAPES)
                    return Refuse(L"the file holds too many references");
            }
        }
        if (xml.hasError())
            return Refuse(L"the file is not well-formed XML");
        double total = double(stack.front().count);
        for (const QString& u : stack.front().uses) {
            total += Cost(u);
            if (m_bCycle)
                return Refuse(L"the file refers to itself");
            if (total > double(VECTOR_MAX_SHAPES))
                return Refuse(L"the file multiplies its elements beyond the limit");
        }
        return true;
    }

private:
    struct tagFrame {
        QString id;
        size_t count = 0;
        std::vector<QString> uses;
    };
    struct tagNode {
        size_t count = 0;
        std::vector<QString> uses;
        int state = 0;  // 0 new, 1 on the path, 2 done
        double cost = 0;
    };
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
    bool Refuse(const wchar_t* why)
    {
        SetVectorReadError(why);
        return false;
    }
    double Cost(const QString& id)
    {
        const auto it = m_mapIds.find(id);
        if (it == m_mapIds.end())
            return 0;
        tagNode& n = it->second;
        if (n.state == 1) {
            m_bCycle = true;
            return 0;
        }
        if (n.state == 2)
            return n.cost;
        n.state = 1;
        double c = double(n.count);
        for (const QString& u : n.uses) {
            c += Cost(u);
            if (m_bCycle || c > 1e12)
                break;
        }
        n.state = 2;
        n.cost = c;
        return c;
    }
    std::map<QString, tagNode> m_mapIds;
    bool m_bCycle = false;
};
}  // namespace

CGroupShape* CGroupShape::ParserSvgFile(const CString& path)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        SetVectorReadError(L"SVG files are read only in the program");
        return nullptr;
    }
    QByteArray data;
    if (!ReadVectorFile(path, data))
        return nullptr;
    CSvgCheck check;
    if (!check.Run(data))
        return nullptr;
    if (check.m_bExternalImages)
        data = WithoutExternalImages(data);
    QSvgRenderer renderer;
    if (!renderer.load(data) || !renderer.isValid()) {
        SetVectorReadError(L"the file is not an SVG drawing");
        return nullptr;
    }
    data = QByteArray();  // the renderer holds the drawing now
    auto group = std::make_unique<CGroupShape>();
    CVectorShapeSink sink(group.get());
    {
        CRecordingDevice dev(sink);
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
    }
    if (sink.Failed())
        return nullptr;
    if (!HasVectorShapes(*group))
        return nullptr;
    return group.release();
}
