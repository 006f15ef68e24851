// CShapePathCache: the document's shapes flattened once into paths in
// drawing units, so that a pan or a zoom paints them again without asking
// the shapes. Entries follow the shape list; a shape edited in place is
// dropped with Invalidate, and anything the view cannot follow with Clear.
#pragma once

#include <QPainterPath>
#include <QRectF>
#include <functional>
#include <unordered_map>
#include <vector>

class CBaseShape;
class QPainter;

class CShapePathCache {
public:
    // Makes the entries of shapes that have none and drops those of shapes
    // no longer listed.
    void Sync(const std::vector<CBaseShape*>& shapes);
    void Invalidate(const CBaseShape* shape) { m_map.erase(shape); }
    void Clear() { m_map.clear(); }
    size_t GetCount() const { return m_map.size(); }
    // Paints shapes in list order under the painter's transform; shapes
    // whose bounds miss visible (drawing units) are skipped. color gives the
    // 0x00BBGGRR colour of a pen index.
    void Draw(QPainter& p, const std::vector<CBaseShape*>& shapes, const QRectF& visible,
              const std::function<unsigned(int)>& color);

private:
    struct Entry {
        QPainterPath path;  // flattened outline, drawing units
        std::vector<QPointF> dots;
        QRectF bounds;
        bool bPicture = false;
    };
    static Entry Build(const CBaseShape* s);
    std::unordered_map<const CBaseShape*, Entry> m_map;
};
