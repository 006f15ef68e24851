// CFileUtil: the document file (".qdx", ".qdxx") and shape-list helpers.
//
// Format (ours, little-endian): "KVTQDX" 0 1, u32 version, u32 record count,
// u64 payload size, u32 CRC-32 of the payload, then the records: u16 kind,
// u32 body length, body. The first record is the document parameters (kind 21).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "BaseShape.h"
#include "DocParam.h"

// 2: variable texts as typed parts (version 1: flat items, still read).
// 3: groups keep their vector-file settings (file, dynamic flag, auto line).
// 4: control elements (delay timer, ports, encoder distance, extension axis).
// 5: array sources keep their array's values, array copies their same-text flag.
#define QDX_VERSION 5
#define QDX_MAX_RECORDS 1000000u
#define QDX_MAX_DEPTH 64

// The document parameters as the first element of a loaded vector (kind 21).
class CDocParamShape : public CBaseShape {
public:
    CDocParam m_param;
    // What Read brought within the pens' range ("pen 3: speed, power; ..."),
    // empty when every pen held; not stored.
    CString m_strCorrected;
    CBaseShape* Clone() const override { return new CDocParamShape(*this); }
    int GetShapeKind() const override { return CAD_SHAPE_DOCPARAM; }
    CString GetTypeName() const override { return L"DocParam"; }
    QPainterPath GetPath() const override { return {}; }
    void TransformBy(const QTransform&) override {}
    bool IsRealShape() const override { return false; }
    bool Save(CShapeArchiveOut& ar) const override;
    bool Read(CShapeArchiveIn& ar) override;
    CDocParamShape() = default;

protected:
    CDocParamShape(const CDocParamShape& o) = default;
};

class CFileUtil {
public:
    // Fills vec with new shapes owned by the caller: first the document
    // parameters (kind 21), then the shapes in file order. On any damage
    // returns false, leaves vec as it was and says why in GetLastError.
    // With pLeftOut the drawing opens rather than being lost for one shape:
    // a shape whose record holds a value that is no number, or that reaches
    // beyond the vector readers' bound (VectorLimits.h), is left out and
    // counted there, and the run log names the file and those shapes.
    // Without it such a record fails the load and such a shape is kept.
    // A drawing a CDrawingReadAhead offers on this thread for path is taken
    // instead of reading the file again.
    static bool LoadQdx(const CString& path, std::vector<CBaseShape*>& vec, CBaseDoc* doc, CBaseView* view,
                        int* pLeftOut = nullptr);
    // The file's shapes as LoadQdx with pLeftOut reads them, told no
    // document and no view, their serials not yet restored: a read on
    // another thread than the open's (CDrawingReadAhead). varHolders: the
    // shapes that may hold variable texts.
    static bool ReadQdxShapes(const CString& path, std::vector<std::unique_ptr<CBaseShape>>& shapes,
                              std::vector<CBaseShape*>& varHolders, int& leftOut);
    // Writes a temporary file next to path and renames it over path.
    static bool SaveQdx(const CString& path, const CDocParam& par, const std::vector<CBaseShape*>& vec);
    static CString GetLastError();
    // What GetLastError gives on this thread (a failure found on another
    // thread, handed over).
    static void SetLastError(const CString& strError);
    // Bounds of the shapes, top-based (X left, Y top); empty for none.
    static Gdiplus::RectF CalcShapesRectf(const std::vector<CBaseShape*>& shapes);

    // A shape record: kind, length, body. Used for the file and for nesting.
    static void WriteShape(CShapeArchiveOut& ar, const CBaseShape& shape);
    // A new shape owned by the caller, or null (the archive tells why).
    static CBaseShape* ReadShape(CShapeArchiveIn& ar);
    static CBaseShape* CreateShape(int kind);

    // Any list with GetHeadPosition/GetNext/AddTail/RemoveAll (shape pointers, order kept).
    template <class TList>
    static void PListToVec(const TList& list, std::vector<CBaseShape*>& vec)
    {
        vec.clear();
        for (auto pos = list.GetHeadPosition(); pos;)
            vec.push_back(static_cast<CBaseShape*>(list.GetNext(pos)));
    }
    template <class TList>
    static void VecToPList(const std::vector<CBaseShape*>& vec, TList& list)
    {
        list.RemoveAll();
        for (CBaseShape* s : vec)
            list.AddTail(s);
    }
};

uint32_t QdxCrc32(const char* data, size_t size);
