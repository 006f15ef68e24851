// Drawing files holding a shape that no view shows and no mark takes, as an
// earlier version saved them (a polygon of radius 1e39) or damage or a hand
// made them: saved holding a marker value, which is then replaced in the
// bytes and the checksum made to fit again (today's writer refuses them).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "FileUtil.h"
#include "GroupShape.h"
#include "PolyLine.h"
#include "Polygon.h"
#include "Rectangle.h"

namespace kvttest {

// A value no other part of these files holds, as a float and as a double.
constexpr float kMarker = 4321.125f;

// The header's size and checksum made to fit the body again.
inline QByteArray Restamped(QByteArray b)
{
    const uint64_t n = uint64_t(b.size() - 28);
    std::memcpy(b.data() + 16, &n, 8);
    const uint32_t crc = QdxCrc32(b.constData() + 28, size_t(n));
    std::memcpy(b.data() + 24, &crc, 4);
    return b;
}

// bytes with the one place that holds from (as T) holding to; empty when
// from is not there exactly once.
template <class T>
QByteArray Replaced(QByteArray bytes, T from, T to)
{
    const QByteArray a(reinterpret_cast<const char*>(&from), sizeof from);
    const qsizetype at = bytes.indexOf(a);
    if (at < 0 || bytes.indexOf(a, at + 1) >= 0)
        return {};
    std::memcpy(bytes.data() + at, &to, sizeof to);
    return bytes;
}

// A shape made with one value: the marker for the file, which then holds
// value in its place; made with value itself, it is what a writer refuses.
struct tagEarlierShape {
    const char* name;
    std::function<CBaseShape*(double v)> make;
    bool bDouble;  // the value is stored as a double (else a float)
    double value;
    bool bNoNumber;  // the value is none: a plain load refuses the file
};

inline std::vector<tagEarlierShape> EarlierShapes()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto polygon = [](double radius, float cx) {
        tagPolygonPar par;
        par.radius = radius;
        par.center0x = cx;
        auto* p = new CPolygon;
        p->SetPolygonPar(par);
        return p;
    };
    auto line = [](double x) { return new CPolyLine({{0, 0}, {float(x), 5}}, false); };
    auto group = [=](double x) {
        auto* g = new CGroupShape;
        g->AddChild(new CRectangle(Gdiplus::RectF(0, 10, 10, 10)));
        g->AddChild(line(x));
        return g;
    };
    return {
        {"a polygon of radius 1e39", [=](double v) { return polygon(v, 0); }, true, 1e39, false},
        {"a polygon of radius 3e38", [=](double v) { return polygon(v, 0); }, true, 3e38, false},
        {"a line reaching 20 km", line, false, 2e7, false},
        {"a group reaching 20 km", group, false, 2e7, false},
        {"a polygon centred on no number", [=](double v) { return polygon(5, float(v)); }, false, nan, true},
        {"a line through no number", line, false, nan, true},
    };
}

// A polygon of radius 1e39 named caption, as an earlier version placed one
// from the image library: its points have no finite position.
inline std::unique_ptr<CBaseShape> FarPolygon(const wchar_t* caption)
{
    tagPolygonPar far;
    far.radius = 1e39;
    auto star = std::make_unique<CPolygon>();
    star->SetPolygonPar(far);
    star->SetCaption(caption);
    return star;
}

// A drawing at path of three shapes: "kept 1", the earlier shape "bad" and
// "kept 2". False when it cannot be written.
inline bool WriteEarlierDrawing(const QString& path, const tagEarlierShape& bad)
{
    std::vector<std::unique_ptr<CBaseShape>> shapes;
    shapes.emplace_back(new CRectangle(Gdiplus::RectF(0, 10, 20, 10)));
    shapes.emplace_back(bad.make(kMarker));
    shapes.emplace_back(new CRectangle(Gdiplus::RectF(-30, 0, 10, 10)));
    const wchar_t* names[] = {L"kept 1", L"bad", L"kept 2"};
    std::vector<CBaseShape*> raw;
    for (size_t i = 0; i < shapes.size(); ++i) {
        shapes[i]->SetCaption(names[i]);
        raw.push_back(shapes[i].get());
    }
    CDocParam par;
    std::vector<tagPenPar> pens(1);
    par.SetPenList(pens.data(), 1);
    const CString wide(path.toStdWString().c_str());
    if (!CFileUtil::SaveQdx(wide, par, raw))
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray saved = f.readAll();
    f.close();
    const QByteArray made =
        bad.bDouble ? Replaced<double>(saved, kMarker, bad.value) : Replaced<float>(saved, kMarker, float(bad.value));
    if (made.isEmpty() || !f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(Restamped(made)) == made.size();
}

}  // namespace kvttest
