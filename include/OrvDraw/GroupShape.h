// CGroupShape: shapes kept and edited together (kind 11). The group owns its
// members.
#pragma once

#include <string>

#include "BaseShape.h"

class CGroupShape : public CBaseShape {
public:
    CGroupShape() = default;
    ~CGroupShape() override;
    CBaseShape* Clone() const override;
    int GetShapeKind() const override { return CAD_SHAPE_GROUP; }
    CString GetTypeName() const override { return L"Group"; }
    QPainterPath GetPath() const override;
    // The bounds of GetPath without joining the members' paths.
    Gdiplus::RectF GetRectangle() const override;
    void TransformBy(const QTransform& t) override;
    // TransformBy, returning the group's GetRectangle after it, found in the
    // same pass (each member bounded while it is at hand: a large import is
    // placed, then selected).
    Gdiplus::RectF TransformAndBound(const QTransform& t);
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
    // Moves every member of other to the end of this group's members.
    void TakeChildrenFrom(CGroupShape& other);
    // Hands the member back to the caller, who owns it from then on; null when absent.
    CBaseShape* ReleaseChild(CBaseShape* shape);
    size_t GetChildCount() const { return m_vecChildren.size(); }
    CBaseShape* GetChild(size_t i) const { return i < m_vecChildren.size() ? m_vecChildren[i].get() : nullptr; }
    // All leaf shapes below this one, depth first (not owned by the caller).
    void GetBasicShapeList(std::vector<CBaseShape*>& out) const;

    // ---- vector files (each reader in a file of its own) ----
    // A new group (the caller owns it) with the figures of the file in
    // millimetres, y up; null when the file cannot be read or holds nothing
    // (GetVectorReadError says why).
    static CGroupShape* ParserSvgFile(const CString& path);
    static CGroupShape* ParserPltFile(const CString& path);
    // The coordinate text is only read: the user's file is never written.
    static CGroupShape* ParserTextFile(const CString& path);

    // Settings of a group read from a vector file, carried over when its file
    // is replaced: the file, numeric settings, a text setting, the auto-line flag.
    std::wstring m_strSourcePath;
    int m_nVecFilePar[4] = {};
    CString m_strVecText;
    int m_bAutoLine = 0;
    // A dynamic-file group is read again from its file before every mark
    // (the first numeric setting).
    bool IsDynamicFile() const { return m_nVecFilePar[0] != 0 && !m_strSourcePath.empty(); }
    // Joins member polylines whose ends meet within tol into one.
    void MakeAutoLine(double tol);
    // The place of the group this one replaces (empty: none).
    void SetLastGroupShapeRect(const Gdiplus::RectF& r) { m_rcLastGroup = r; }
    // Puts the group where the replaced one stood (centre on centre).
    void ReInitGroupDynaic();

protected:
    CGroupShape(const CGroupShape& o);
    bool SaveChildren(CShapeArchiveOut& ar) const;
    bool ReadChildren(CShapeArchiveIn& ar);
    std::vector<std::unique_ptr<CBaseShape>> m_vecChildren;
    Gdiplus::RectF m_rcLastGroup{};
};
