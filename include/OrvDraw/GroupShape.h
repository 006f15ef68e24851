// CGroupShape: shapes kept and edited together (kind 11). The group owns its
// members.
#pragma once

#include "BaseShape.h"

class CGroupShape : public CBaseShape {
public:
    CGroupShape() = default;
    ~CGroupShape() override;
    CBaseShape* Clone() const override;
    int GetShapeKind() const override { return CAD_SHAPE_GROUP; }
    CString GetTypeName() const override { return L"Group"; }
    QPainterPath GetPath() const override;
    void TransformBy(const QTransform& t) override;
    bool Save(CShapeArchiveOut& ar) const override;
    bool Read(CShapeArchiveIn& ar) override;
    void DrawToGraphics(Gdiplus::Graphics* g, const Gdiplus::Color& color, float penWidth) const override;
    bool IsMe(const tagPOINTF& pt, double tol = SHAPE_HIT_TOLERANCE) const override;
    void SetPen(unsigned char pen) override;
    CBaseShape* ToBezier() const override;
    CBaseShape* ToPolyLine(double tolerance) const override;
    bool ExportGCodeToBuff(GCodeContext* ctx) const override;
    void SaveShapeChild(CBaseShape* parent, std::vector<CBaseShape*>& out, bool bRecursive) const override;
    std::vector<CBaseShape*> GetMembers() const override;
    int DetachMembers(const std::vector<CBaseShape*>& keep) override;
    void FreeShapePtr() override { m_vecChildren.clear(); }
    bool ExportXmlToBuff(tagXmlBuff* buff) const override;

    // Takes ownership of shape.
    void AddChild(CBaseShape* shape);
    // Takes ownership of shape; index past the end appends.
    void InsertChild(size_t index, CBaseShape* shape);
    // Hands the member back to the caller, who owns it from then on; null when absent.
    CBaseShape* ReleaseChild(CBaseShape* shape);
    size_t GetChildCount() const { return m_vecChildren.size(); }
    CBaseShape* GetChild(size_t i) const { return i < m_vecChildren.size() ? m_vecChildren[i].get() : nullptr; }
    // All leaf shapes below this one, depth first (not owned by the caller).
    void GetBasicShapeList(std::vector<CBaseShape*>& out) const;

protected:
    CGroupShape(const CGroupShape& o);
    bool SaveChildren(CShapeArchiveOut& ar) const;
    bool ReadChildren(CShapeArchiveIn& ar);
    std::vector<std::unique_ptr<CBaseShape>> m_vecChildren;
};
