// CBezierCurve: a path of cubic and straight segments (kind 7), kept as node
// records. Record k runs from p1 to p4; node 0 is the start, node n the end,
// node k (0 < k < n) the joint of records k-1 and k. A record whose p1 is not
// the previous p4 starts a new figure.
#pragma once

#include "BaseShape.h"
#include "Bezier4PointF.h"
#include "RareList.h"

// Smoothing of a joint (SmoothType).
#define NODE_SYMMETRIC 0
#define NODE_SMOOTH 1
#define NODE_CUSP 2

class CCombineShape;

class CBezierCurve : public CBaseShape {
public:
    CBezierCurve();
    explicit CBezierCurve(const QPainterPath& path);
    CBaseShape* Clone() const override { return new CBezierCurve(*this); }
    int GetShapeKind() const override { return CAD_SHAPE_CURVE; }
    CString GetTypeName() const override { return L"Curve"; }
    QPainterPath GetPath() const override;
    // A record each (with the move to its start where a figure begins), and the closing line.
    size_t GetPathSegments() const override;
    void AddPathSegments(QPainterPath& path, size_t from, size_t to) const override;
    void TransformBy(const QTransform& t) override;
    bool Save(CShapeArchiveOut& ar) const override;
    bool Read(CShapeArchiveIn& ar) override;
    bool ExportXmlToBuff(tagXmlBuff* buff) const override;
    // The nodes: record 0's p1, then every record's p4.
    void GetEditPoint(std::vector<tagPOINTF>& pts) const override;
    // Moves node index with its two controls (both ends of a closed curve together).
    bool ModifyEditPoint(int index, float dx, float dy) override;
    void SetPath(const QPainterPath& p);
    // The n path elements at e (one figure or more), as SetPath takes them.
    void SetPath(const QPainterPath::Element* e, int n);

    // Appends a record; a record that does not start where the last one ended begins a new figure.
    void AddSegment(const BEZIER_4POINTF& seg);
    void GetSegments(std::vector<BEZIER_4POINTF>& out) const { out = m_vecNodes; }

    // --- node editing (the node-edit tool fills the clicked and selected lists) ---
    // The segment (1-based) nearest to the first clicked point, 0 when none is
    // within the hit tolerance; pt gets the nearest place on it.
    int GetEditCurve(const std::vector<tagPOINTF>& clicked, tagPOINTF& pt) const;
    // Splits record seg at the place nearest pt.
    bool InsertPoint(int seg, const tagPOINTF& pt, int a = 1, int b = 1);
    // Removes the given nodes; joints merge their two records.
    bool DeletePoint(std::vector<int> nodes);
    // A new combined shape (owned by the caller) of the pieces between the selected nodes.
    CCombineShape* SeparateEditPoint() const;
    // Joins the two ends at their middle and closes the curve.
    bool MergerEditPoint();
    // The segments under the clicked points become lines, arcs or curves.
    bool ModifyToLine(bool bClicked);
    bool ModifyToArc(bool bClicked);
    bool ModifyToBezier(bool bClicked);
    // Selected nodes to the extreme side: 0 left, 1 right, 2 top, 3 bottom.
    bool EditPointAligh(int side, bool bControl);
    bool ClosePloyLine();
    // Reverses the direction.
    bool SortPath() override;
    int GetEditType() const { return m_nEditType; }
    void SetEditType(int t) { m_nEditType = t; }
    int GetControlPoint() const { return m_nControlPoint; }
    void SetControlPoint(int c) { m_nControlPoint = c; }
    int NodeCount() const { return int(m_vecNodes.size()); }

    std::vector<BEZIER_4POINTF> m_vecNodes;
    CRareList<tagPOINTF> m_vecClicked;
    CRareList<int> m_vecSelected;
    // Set on curves built from Illustrator paths (kept for the marking side).
    int m_nSegFlag = 0;
    int m_bClosed = 0;
    uint32_t m_nID = 0;  // identifies the curve inside a combined shape

protected:
    CBezierCurve(const CBezierCurve& o);

private:
    std::vector<int> SegmentsUnderClicks() const;
    // SetPath over n elements, element i as at(i) gives it.
    template <class At>
    void SetElements(int n, const At& at);
    int m_nEditType = 0;
    int m_nControlPoint = 0;
};
