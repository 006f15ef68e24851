// The undo records (CUND_Base family). Each owns its payload.
#pragma once

#include <memory>
#include <vector>

#include "UndoPayloads.h"

class CCore;

enum UNDO_KIND {
    UNDO_LISTS = 1,
    UNDO_MOVE,
    UNDO_ROTATE,
    UNDO_ZOOM,
    UNDO_SLOPE,
    UNDO_MIRROR,
    UNDO_ALIGN,
    UNDO_ARC,
    UNDO_ROUND,
    UNDO_CIRCLE,
    UNDO_POLYGON,
    UNDO_TOCURVE,
    UNDO_FONTS,
    UNDO_FILL,
    UNDO_FONTFILL,
    UNDO_SETFILL,
    UNDO_MULTIFILL,
    UNDO_SORTPATH,
    UNDO_COMBINESUB,
    UNDO_PEN,
    UNDO_ELEMENT,
    UNDO_TEXTFLAG,
    UNDO_TEXTPARAM,
};

class CUND_Base {
public:
    virtual ~CUND_Base() = default;
    virtual int GetKind() const = 0;
    virtual bool OnEditUndo(CCore& core) = 0;
    virtual bool OnEditRedo(CCore& core) = 0;
    // Every shape the record names (for the core's ownership sweep).
    virtual void GetShapes(std::vector<CBaseShape*>& out) const { (void)out; }
    // The edit is complete: full list snapshots become what changed. The core
    // calls it when the next record comes and before an undo or redo.
    virtual void Compact() {}
    // GUIDs this record touches.
    virtual void GetGUIDs(std::vector<GUID>& out) const;
    virtual CString OutputLog() const;
    void SetVectorFile(bool b) { m_bVectorFile = b; }
    bool IsVectorFile() const { return m_bVectorFile; }
    // Kept for callers that end a record explicitly; the destructor does the work.
    void Destroy() {}

protected:
    bool m_bVectorFile = false;
};

// List snapshot: undo restores the before list, redo the after list.
class CUND_Lists : public CUND_Base {
public:
    explicit CUND_Lists(tagUndoShapeLists* payload) : m_p(payload) {}  // takes ownership
    int GetKind() const override { return UNDO_LISTS; }
    bool OnEditUndo(CCore& core) override;
    bool OnEditRedo(CCore& core) override;
    void GetShapes(std::vector<CBaseShape*>& out) const override;
    void GetGUIDs(std::vector<GUID>& out) const override;
    void Compact() override;
    tagUndoShapeLists* GetPayload() const { return m_p.get(); }

protected:
    std::unique_ptr<tagUndoShapeLists> m_p;
};

#define KVT_LIST_RECORD(name)                                              \
    class name : public CUND_Lists {                                       \
    public:                                                                \
        explicit name(tagUndoShapeLists* payload) : CUND_Lists(payload) {} \
        CString OutputLog() const override { return L## #name; }           \
    };
KVT_LIST_RECORD(CUND_Delete)
KVT_LIST_RECORD(CUND_Group)
KVT_LIST_RECORD(CUND_Ungroup)
KVT_LIST_RECORD(CUND_SplitText)
KVT_LIST_RECORD(CUND_Paste)
KVT_LIST_RECORD(CUND_Array)
KVT_LIST_RECORD(CUND_ShapeOverlay)
KVT_LIST_RECORD(CUND_UnEditPointDelShape)
KVT_LIST_RECORD(CUND_DragDrop)
#undef KVT_LIST_RECORD

// A new shape appended to the list: before = the list without it.
class CUND_Create : public CUND_Lists {
public:
    CUND_Create(CBaseShape* shape, const std::vector<CBaseShape*>& listAfter);
    // Shapes an edit appended with their places known (no list is searched).
    explicit CUND_Create(tagUndoShapeLists* payload) : CUND_Lists(payload) {}  // takes ownership
};

// Parameter records: re-apply or reverse an operation on the shapes named by GUID.
class CUND_Params : public CUND_Base {
public:
    CUND_Params(int kind, tagUndoShapeParams* payload) : m_nKind(kind), m_p(payload) {}  // takes ownership
    int GetKind() const override { return m_nKind; }
    bool OnEditUndo(CCore& core) override { return Apply(core, false); }
    bool OnEditRedo(CCore& core) override { return Apply(core, true); }
    void GetGUIDs(std::vector<GUID>& out) const override { out = m_p->vecGUID; }
    CString OutputLog() const override;
    tagUndoShapeParams* GetPayload() const { return m_p.get(); }

private:
    bool Apply(CCore& core, bool forward);
    int m_nKind;
    std::unique_ptr<tagUndoShapeParams> m_p;
};

#define KVT_PARAM_RECORD(name, kind)                                               \
    class name : public CUND_Params {                                              \
    public:                                                                        \
        explicit name(tagUndoShapeParams* payload) : CUND_Params(kind, payload) {} \
    };
KVT_PARAM_RECORD(CUND_Move, UNDO_MOVE)
KVT_PARAM_RECORD(CUND_Rotate, UNDO_ROTATE)
KVT_PARAM_RECORD(CUND_Zoom, UNDO_ZOOM)
KVT_PARAM_RECORD(CUND_Slope, UNDO_SLOPE)
KVT_PARAM_RECORD(CUND_Mirror, UNDO_MIRROR)
KVT_PARAM_RECORD(CUND_Align, UNDO_ALIGN)
KVT_PARAM_RECORD(CUND_Arc, UNDO_ARC)
KVT_PARAM_RECORD(CUND_Round, UNDO_ROUND)
KVT_PARAM_RECORD(CUND_Circle, UNDO_CIRCLE)
KVT_PARAM_RECORD(CUND_Polygon, UNDO_POLYGON)
// Pens, element values and the two text members: one old value per GUID, one new value.
KVT_PARAM_RECORD(CUND_Pen, UNDO_PEN)
KVT_PARAM_RECORD(CUND_Element, UNDO_ELEMENT)
KVT_PARAM_RECORD(CUND_TextFlag, UNDO_TEXTFLAG)
KVT_PARAM_RECORD(CUND_TextParam, UNDO_TEXTPARAM)
#undef KVT_PARAM_RECORD

// A shape replaced by its curve form wherever it lies.
class CUND_ToCurve : public CUND_Base {
public:
    explicit CUND_ToCurve(tagUndoToCurve* payload) : m_p(payload) {}  // takes ownership
    int GetKind() const override { return UNDO_TOCURVE; }
    bool OnEditUndo(CCore& core) override { return Swap(core, m_p->pNew, m_p->pOld); }
    bool OnEditRedo(CCore& core) override { return Swap(core, m_p->pOld, m_p->pNew); }
    void GetShapes(std::vector<CBaseShape*>& out) const override;
    void GetGUIDs(std::vector<GUID>& out) const override;

private:
    static bool Swap(CCore& core, CBaseShape* from, CBaseShape* to);
    std::unique_ptr<tagUndoToCurve> m_p;
};

// Reversed paths (polylines and curves) named by GUID; undo and redo reverse again.
class CUND_SortPath : public CUND_Base {
public:
    explicit CUND_SortPath(std::vector<GUID>* payload) : m_p(payload) {}  // takes ownership
    int GetKind() const override { return UNDO_SORTPATH; }
    bool OnEditUndo(CCore& core) override { return Reverse(core); }
    bool OnEditRedo(CCore& core) override { return Reverse(core); }
    void GetGUIDs(std::vector<GUID>& out) const override { out = *m_p; }

private:
    bool Reverse(CCore& core);
    std::unique_ptr<std::vector<GUID>> m_p;
};

// A sub-curve taken out of a combined shape by node deletion.
class CUND_UnEditPointDelShapeFromCombine : public CUND_Base {
public:
    explicit CUND_UnEditPointDelShapeFromCombine(tagUndoCombineSub* payload) : m_p(payload) {}  // takes ownership
    int GetKind() const override { return UNDO_COMBINESUB; }
    bool OnEditUndo(CCore& core) override;
    bool OnEditRedo(CCore& core) override;
    void GetShapes(std::vector<CBaseShape*>& out) const override;

private:
    std::unique_ptr<tagUndoCombineSub> m_p;
};

class CUND_Fonts : public CUND_Base {
public:
    explicit CUND_Fonts(tagUndoTextChange* payload) : m_p(payload) {}  // takes ownership
    int GetKind() const override { return UNDO_FONTS; }
    bool OnEditUndo(CCore& core) override { return Apply(core, false); }
    bool OnEditRedo(CCore& core) override { return Apply(core, true); }
    void GetGUIDs(std::vector<GUID>& out) const override { out = m_p->vecGUID; }

private:
    bool Apply(CCore& core, bool forward);
    std::unique_ptr<tagUndoTextChange> m_p;
};

class CUND_Fill : public CUND_Base {
public:
    explicit CUND_Fill(tagUndoFill* payload) : m_p(payload) {}  // takes ownership
    int GetKind() const override { return UNDO_FILL; }
    bool OnEditUndo(CCore& core) override;
    bool OnEditRedo(CCore& core) override;
    void GetShapes(std::vector<CBaseShape*>& out) const override;
    void Compact() override;

private:
    std::unique_ptr<tagUndoFill> m_p;
};

class CUND_FONTFill : public CUND_Base {
public:
    explicit CUND_FONTFill(tagUndoFontFill* payload) : m_p(payload) {}  // takes ownership
    int GetKind() const override { return UNDO_FONTFILL; }
    bool OnEditUndo(CCore& core) override;
    bool OnEditRedo(CCore& core) override;
    void GetShapes(std::vector<CBaseShape*>& out) const override;
    void Compact() override;

private:
    std::unique_ptr<tagUndoFontFill> m_p;
};

class CUND_SetFill : public CUND_Base {
public:
    explicit CUND_SetFill(tagUndoSetFill* payload) : m_p(payload) {}  // takes ownership
    int GetKind() const override { return UNDO_SETFILL; }
    bool OnEditUndo(CCore& core) override;
    bool OnEditRedo(CCore& core) override;
    void GetShapes(std::vector<CBaseShape*>& out) const override;

private:
    std::unique_ptr<tagUndoSetFill> m_p;
};

class CUND_MutliFill : public CUND_Base {
public:
    explicit CUND_MutliFill(tagUndoMultiFill* payload) : m_p(payload) {}  // takes ownership
    int GetKind() const override { return UNDO_MULTIFILL; }
    bool OnEditUndo(CCore& core) override;
    bool OnEditRedo(CCore& core) override;
    void GetShapes(std::vector<CBaseShape*>& out) const override;
    void Compact() override;

private:
    std::unique_ptr<tagUndoMultiFill> m_p;
};
