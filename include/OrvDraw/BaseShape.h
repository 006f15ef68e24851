// CBaseShape: the base of every drawing shape.
//
// Geometry is kept in millimetres with the y axis up. Every shape answers its
// outline as a QPainterPath in drawing coordinates (GetPath) and edits itself
// in place through one affine map (TransformBy); moves, rotations, zooms,
// slopes and mirrors, bounds, flattening and hit tests are built on those two.
// Rectangles handed out are top-based: Y is the top edge, Y - Height the bottom.
#pragma once

#include <QPainterPath>
#include <QTransform>
#include <memory>
#include <vector>

#include "Gdiplus.h"
#include "PathData.h"
#include "RareList.h"
#include "ShapePoint.h"
#include "String.h"
#include "WinTypes.h"

class CBaseDoc;
class CBaseView;
class CShapeArchiveIn;
class CShapeArchiveOut;
class CFilledShape;
struct GCodeContext;
struct tagXmlBuff;
struct FILLED_PARS;

// Shape kinds (GetShapeKind).
enum CAD_SHAPE_TYPE {
    CAD_SHAPE_POLYLINE = 3,
    CAD_SHAPE_RECTANGLE = 4,
    CAD_SHAPE_CIRCLE = 5,
    CAD_SHAPE_ELLIPSE = 6,
    CAD_SHAPE_CURVE = 7,
    CAD_SHAPE_POLYGON = 8,
    CAD_SHAPE_POINTS = 10,
    CAD_SHAPE_GROUP = 11,
    CAD_SHAPE_COMBINE = 12,
    CAD_SHAPE_TEXT = 13,
    CAD_SHAPE_PICTURE = 14,
    CAD_SHAPE_FILLED = 15,
    CAD_SHAPE_DOCPARAM = 21,
};

// Mirror flags: bit 0 flips x about the axis point, bit 1 flips y.
#define SHAPE_MIRROR_X 1u
#define SHAPE_MIRROR_Y 2u

// Hit tolerance of IsMe in millimetres.
#define SHAPE_HIT_TOLERANCE 0.5

class CBaseShape {
public:
    CBaseShape();
    virtual ~CBaseShape();
    CBaseShape& operator=(const CBaseShape&) = delete;

    // --- file, conversion, copies ---
    virtual bool Save(CShapeArchiveOut& ar) const;
    virtual bool Read(CShapeArchiveIn& ar);
    virtual void FreeShapePtr() {}
    // New owned curve / polyline forms (null when the shape has no outline).
    virtual CBaseShape* ToBezier() const;
    virtual CBaseShape* ToPolyLine(double tolerance = 0.01) const;
    virtual void LockHandle() {}
    virtual void UnlockHandle() {}
    // Owned deep copy with new GUIDs (members too).
    virtual CBaseShape* Clone() const = 0;
    virtual bool FillShape(const FILLED_PARS& par);
    virtual void SetPen(unsigned char pen) { m_nPen = pen; }
    virtual bool ExportXmlToBuff(tagXmlBuff* buff) const;
    virtual bool ExportGCodeToBuff(GCodeContext* ctx) const;
    virtual int GetShapeKind() const = 0;

    // --- drawing (y up: the caller's world transform turns millimetres into pixels) ---
    virtual void DrawToGraphics(Gdiplus::Graphics* g, const Gdiplus::Color& color, float penWidth = 0) const;
    virtual void Draw(Gdiplus::Graphics* g, bool bShowDirection = false) const;
    virtual void DrawEditPoints(Gdiplus::Graphics* g, float size) const;
    // Previews of an edit being dragged: the shape drawn as it would be, unchanged itself.
    virtual void DrawSlope(Gdiplus::Graphics* g, float x, float y, double degX, double degY) const;
    virtual void DrawReSize(Gdiplus::Graphics* g, float x, float y, double fx, double fy) const;
    virtual void DrawRotate(Gdiplus::Graphics* g, float cx, float cy, double degrees) const;
    virtual void DrawWnd(Gdiplus::Graphics* g) const { Draw(g, false); }
    // Gives the pen an arrow at the end, to show the path direction.
    void SetPenArrow(Gdiplus::Graphics* g, Gdiplus::Pen* pen) const;

    // --- nodes and snapping ---
    virtual void GetEditPoint(std::vector<tagPOINTF>& pts) const;
    virtual bool ModifyEditPoint(int index, float dx, float dy);
    virtual void GetSnapPoint(std::vector<tagPOINTF>& pts) const;

    // --- transforms, in place ---
    virtual void Move(float dx, float dy);
    virtual void Rotate(float cx, float cy, double degrees);  // counter-clockwise
    virtual void Zoom(float x, float y, double fx, double fy);
    virtual void Slope(float x, float y, double degX, double degY);
    virtual void Mirror(float x, float y, unsigned int flags);
    // The one edit every transform ends in.
    virtual void TransformBy(const QTransform& t) = 0;
    // Reverses the marking direction; false for shapes without one.
    virtual bool SortPath() { return false; }

    // --- kind-specific values behind the common interface (false: not this kind) ---
    virtual bool GetArcDegree(double& start, double& end) const
    {
        (void)start;
        (void)end;
        return false;
    }
    virtual bool SetArcDegree(double start, double end)
    {
        (void)start;
        (void)end;
        return false;
    }
    virtual bool GetCircleProperty(tagPOINTF& centre, float& radius) const
    {
        (void)centre;
        (void)radius;
        return false;
    }
    virtual bool SetCircleProperty(const tagPOINTF& centre, float radius)
    {
        (void)centre;
        (void)radius;
        return false;
    }
    virtual bool GetFillParam(FILLED_PARS& par) const
    {
        (void)par;
        return false;
    }
    // The circle an arc text stands on: centre, radius, angle of the text's middle.
    virtual bool GetArcPath(tagPOINTF& centre, double& radius, double& angle) const
    {
        (void)centre;
        (void)radius;
        (void)angle;
        return false;
    }
    virtual bool SetArcPath(const tagPOINTF& centre, double radius, double angle)
    {
        (void)centre;
        (void)radius;
        (void)angle;
        return false;
    }
    virtual void SetSubPolyType(int type) { m_nSubPolyType = type; }
    // Marking hooks: variable texts step to their next value, buffers are dropped.
    virtual bool UpdateToNextShape() { return false; }
    virtual bool UpdateToNewShape() { return false; }
    virtual void SetGetDataForce(bool b) { m_bGetDataForce = b; }
    virtual void PrepareBeforeMark() {}
    virtual void CleanupAfterMark() {}
    virtual void ClearMarkBuff() {}
    virtual void UpdatePropsValue() {}
    // The outline (tolerance 0.01) in vecFirst with the shape's pen; fills add their hatch in vecSecond.
    // control (marking control data) is not read: passes and red light are the marking manager's.
    virtual bool GetMarkData(tagMarkDataPar& data, void* control) const;

    // --- selection and hit tests ---
    virtual bool IsSelected() const { return m_bSelected; }
    // flag: 1 selects, 0 deselects; bRedraw is the caller's repaint wish.
    virtual void SetSelectFlag(int flag, bool bRedraw = true)
    {
        (void)bRedraw;
        m_bSelected = flag != 0;
    }
    virtual bool IsInRect(const Gdiplus::RectF& r) const;
    virtual bool IsMe(const tagPOINTF& pt, double tol = SHAPE_HIT_TOLERANCE) const;
    virtual bool IsMeNew(const tagPOINTF& pt, double tol = SHAPE_HIT_TOLERANCE) const { return IsMe(pt, tol); }
    virtual bool IsInClientRectF(const Gdiplus::RectF& r) const;
    virtual bool IsSelectedForRect(const Gdiplus::RectF& r) const;
    virtual bool IsIntersectRect(const Gdiplus::RectF& r) const { return IsSelectedForRect(r); }

    // --- outline and bounds ---
    virtual Gdiplus::RectF GetRectangle() const;
    virtual Gdiplus::RectF GetShapeRect() const { return GetRectangle(); }
    virtual void GetOutRectPath(Gdiplus::GraphicsPath& path) const;
    virtual void GetOutLinePath(Gdiplus::GraphicsPath& path) const;
    virtual QPainterPath GetPath() const = 0;
    // The outline in pieces, for a caller that must not build a big one at
    // once: GetPath is made of GetPathSegments() segments (0: it comes whole
    // only), and AddPathSegments adds segments [from, to) to path as GetPath
    // adds them. Past the first segment, path must stand where the segment
    // before it ended (a path moved there will do); a segment that starts a
    // figure moves elsewhere.
    virtual size_t GetPathSegments() const { return 0; }
    virtual void AddPathSegments(QPainterPath& path, size_t from, size_t to) const
    {
        (void)path;
        (void)from;
        (void)to;
    }
    // Polylines within tol of the outline, one per figure.
    virtual void GetFlattenPathPoints(std::vector<std::vector<tagPOINTF>>& out, double tol = 0.01) const;
    virtual bool GetFlattenPathFirstPoint(tagPOINTF& pt) const;
    virtual bool GetFlattenPathLastPoint(tagPOINTF& pt) const;
    static double GetAngleFrom2Point(const tagPOINTF& a, const tagPOINTF& b);

    // --- document binding and members ---
    virtual void SetDocView(CBaseDoc* doc, CBaseView* view)
    {
        m_pDoc = doc;
        m_pView = view;
    }
    virtual CBaseDoc* GetShapeDoc() const { return m_pDoc; }
    virtual CBaseView* GetShapeView() const { return m_pView; }
    // Collects the shapes held below this one (groups, filled shapes), not owned.
    virtual void SaveShapeChild(CBaseShape* parent, std::vector<CBaseShape*>& out, bool bRecursive) const;
    virtual int GetPenIndex() const { return m_nPen; }
    // Automatic caption numbering per kind: the next number, one back, restart.
    static int NextCountNum(int kind);
    static void MinusCountNum(int kind);
    virtual void AllDelCountNum();
    // Direct members (not owned by the caller); empty for leaf shapes.
    virtual std::vector<CBaseShape*> GetMembers() const { return {}; }
    // Gives up, without destroying them, the members found in keep; returns
    // how many. The undo core uses it before it destroys a dead container.
    virtual int DetachMembers(const std::vector<CBaseShape*>& keep)
    {
        (void)keep;
        return 0;
    }

    // --- plain state ---
    bool IsLocked() const { return m_bLocked; }
    void SetLock(bool b) { m_bLocked = b; }
    bool IsVisible() const { return m_bVisible; }
    void SetVisible(bool b) { m_bVisible = b; }
    virtual bool IsRealShape() const { return true; }
    CString GetCaption() const { return m_pCaption ? *m_pCaption : CString(); }
    void SetCaption(const CString& s);
    virtual CString GetTypeName() const = 0;
    unsigned int GetMirrorFlag() const { return m_nMirrorFlag; }
    void SetMirrorFlag(unsigned int f) { m_nMirrorFlag = f; }
    bool IsZoomAntiX() const { return m_bZoomAntiX; }
    bool IsZoomAntiY() const { return m_bZoomAntiY; }
    bool IsAntiPath() const { return m_bZoomAntiX != m_bZoomAntiY; }
    void SetZoomAntiState(float fx, float fy)
    {
        if (fx < 0)
            m_bZoomAntiX = !m_bZoomAntiX;
        if (fy < 0)
            m_bZoomAntiY = !m_bZoomAntiY;
    }
    double GetSmoothRatio() const { return m_dSmoothRatio; }
    void SetSmoothRatio(double r) { m_dSmoothRatio = r; }
    const GUID& GetBaseID() const { return m_guid; }
    void SetBaseID(const GUID& g) { m_guid = g; }
    void NewBaseID();
    const GUID& GetParentBaseID() const { return m_guidParent; }
    void SetParentBaseID(const GUID& g) { m_guidParent = g; }
    static void PointfRotate(tagPOINTF& pt, const tagPOINTF& centre, double degrees);
    static GUID MakeGUID();
    // While one lives, the next shape made on this thread takes no identifier
    // of its own: the loader reads one into it, and a file of 100,000 shapes
    // would otherwise make as many random ones for nothing.
    class CIdFromFile {
    public:
        CIdFromFile();
        ~CIdFromFile();
        CIdFromFile(const CIdFromFile&) = delete;
        CIdFromFile& operator=(const CIdFromFile&) = delete;
    };

    // Link data read directly by the document.
    // (Small members sit together: an import makes shapes by the hundred thousand.)
    int m_nLinkFlag = 0;
    GUID m_guidMaster{};
    BYTE m_bFollow = 0;
    // Marked (and previewed) in reverse order of its paths.
    BYTE m_bReverseOrder = 0;
    CRareList<GUID> m_vecLinkGUID;
    // The array this shape is the source of, as last made (saved with the
    // document, so that arraying it again starts from these values).
    struct tagArrayPar {
        int nKind = 0;  // 0 grid, 1 circle
        BYTE bSameText = 0;
        int bColumnFirst = 0;
        int bSerpentine = 0;
        int nColumns = 0;
        int nRows = 0;
        float fSpaceX = 0;
        float fSpaceY = 0;
        int bEdgeSpace = 0;
        int bReverse = 0;
        int nCount = 0;
        float fRadius = 0;
        float fStartAngle = 0;  // degrees
        float fStepAngle = 0;   // degrees
        int bKeepOrientation = 0;
    };
    // The array this shape was last the source of; all zero when none.
    const tagArrayPar& GetArrayPar() const;
    void SetArrayPar(const tagArrayPar& par);
    // An array copy keeps its source's text (no serial steps).
    int m_nSameText = 0;
    // Whether the shape holds an array (a grid of at least one cell, or a circle).
    bool HasArrayPar() const;

protected:
    // Copies the state of o and takes a fresh GUID.
    CBaseShape(const CBaseShape& o);
    bool SaveBase(CShapeArchiveOut& ar) const;
    bool ReadBase(CShapeArchiveIn& ar);
    // The values after the array byte, flags, of a record.
    bool ReadArrayPar(CShapeArchiveIn& ar, uint8_t flags);
    static QPainterPath Stroke(const QPainterPath& p, double width);

    GUID m_guid{};
    GUID m_guidParent{};
    unsigned char m_nPen = 0;
    bool m_bLocked = false;
    bool m_bVisible = true;
    bool m_bSelected = false;
    unsigned int m_nMirrorFlag = 0;
    double m_dSmoothRatio = 0.1;
    int m_nSubPolyType = 0;
    bool m_bZoomAntiX = false;
    bool m_bZoomAntiY = false;
    bool m_bGetDataForce = false;
    CBaseDoc* m_pDoc = nullptr;    // not owned
    CBaseView* m_pView = nullptr;  // not owned

private:
    // Few shapes are an array's source: the values are kept only for those.
    std::unique_ptr<tagArrayPar> m_pArrayPar;
    // Imported shapes come by the hundred thousand without a caption: only
    // a shape that has one keeps room for it.
    std::unique_ptr<CString> m_pCaption;
};

// Calls f on each shape reachable from a list: the shapes themselves and all their members.
template <class F>
void ForEachReachableShape(const std::vector<CBaseShape*>& roots, F&& f)
{
    std::vector<CBaseShape*> stack(roots.begin(), roots.end());
    while (!stack.empty()) {
        CBaseShape* s = stack.back();
        stack.pop_back();
        if (!s)
            continue;
        f(s);
        for (CBaseShape* m : s->GetMembers())
            stack.push_back(m);
    }
}

// Shapes reachable from a list, gathered.
void CollectReachableShapes(const std::vector<CBaseShape*>& roots, std::vector<CBaseShape*>& out);
