// CBaseDoc: the base of the system's documents: the top-level shape list,
// the selection, the document parameters and the undo core.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "CodebarPar.h"
#include "Core.h"
#include "DocParam.h"
#include "Document.h"
#include "FilledPars.h"
#include "FontsPar.h"
#include "VartextPar.h"

class CFonts;

// The hint of UpdateAllViews when a shape of the drawing was replaced whole
// (a host put a file in its place): the views make their next picture anew
// in slices, as a drawing's first, a big file's holding no one meanwhile.
constexpr LPARAM DOC_HINT_NEW_PICTURE = 0x4E50;

class CBaseDoc : public CDocument, public CShapeListHost {
    DECLARE_DYNCREATE(CBaseDoc)
public:
    CBaseDoc();
    ~CBaseDoc() override;

    std::vector<CBaseShape*> GetShapeVector() const override { return m_vecShapes; }
    // The list itself, without a copy (the views read it at every paint).
    const std::vector<CBaseShape*>& GetShapeList() const { return m_vecShapes; }
    // A number that changes with every change of the list, drawn from one
    // count for all documents: a reader tells an unchanged list by it
    // without comparing the whole list.
    uint64_t GetShapeListRevision() const { return m_nListRevision; }
    // Shapes that leave the list are the undo core's to keep or free; the
    // selection keeps only shapes still in the list.
    void SetShapeVector(const std::vector<CBaseShape*>& shapes) override;
    // Appends a shape the document then owns (null is ignored).
    void AddShape(std::unique_ptr<CBaseShape> shape);
    // Appends shapes the document then owns, the list grown once (a loaded drawing).
    void AddShapes(const std::vector<CBaseShape*>& shapes);

    const std::vector<CBaseShape*>& GetSelection() const { return m_vecSelected; }
    // Selects the given shapes of the list; others are ignored. The shapes'
    // own selected flags follow the list (edits and marks read them).
    void SetSelection(const std::vector<CBaseShape*>& shapes);
    void ClearSelection() { SetSelection({}); }

    // A shape of the list (or inside a container) by GUID; null when absent.
    // Top-level shapes are found through an index, so an edit of one shape
    // costs what it changes, not what the document holds.
    CBaseShape* FindShapeByGUID(const GUID& id) const override;
    // Top-level shapes through the index; only the rest walk the document.
    std::vector<CBaseShape*> ResolveGUIDs(const std::vector<GUID>& ids) const override;
    // True when FindShapeByGUID answers s for s's GUID. A stale index is
    // not rebuilt for it: an edit that added thousands of shapes asks this
    // right after, and the list up to s's GUID is read far faster.
    bool IsFoundByGUID(const CBaseShape* s) const;

    // The base document's operations the drawing document builds on.
    // A copy of the shape list (pointers, in order) for an undo snapshot.
    void BackupShapeList(std::vector<CBaseShape*>& out) const { out = m_vecShapes; }
    // The selected shapes in selection order, and their GUIDs.
    std::vector<CBaseShape*> GetSelShapeArray() const { return m_vecSelected; }
    std::vector<GUID> GetSelShapeIDArray() const;
    // Announces a shape placed in the list or in a container: it learns its
    // document and view.
    virtual void AddNewShape(CBaseShape* shape);
    void AddNewShapes(const std::vector<CBaseShape*>& shapes);
    // The view AddNewShape gives a shape (null without one).
    CBaseView* NewShapeView() const;
    CBaseShape* GetShapeByUUID(const GUID& id) const { return FindShapeByGUID(id); }
    // Take a top-level shape out of the list (and the selection); nothing is
    // destroyed: the undo core keeps what it took. False when not in the list.
    bool DeleteShapeByUUID(const GUID& id);
    bool DeleteSelShape(CBaseShape* shape);
    // Take a shape out of the selection only.
    void DeleteSelShapeByUUID(const GUID& id);
    void DeleteSelShapeAll() { ClearSelection(); }

    CDocParam& GetDocParam() { return m_DocParam; }
    // The document number the program gives each document (0 before).
    int m_nDocID = 0;
    // A value the marking side keeps with each document (the frame sets it).
    int m_nDocState = 0;
    CCore* GetCore() const { return m_pCore.get(); }

    // Frees every shape and undo record; the document is empty afterwards.
    void DeleteContents() override;

    // Asked by marking before it marks a text that takes typed input: the
    // checks for the text (exact length, numeric bounds), two values kept for
    // the asker, the input bit to wait for (0 none). True with the typed text
    // in strOut; the base asks nobody and answers false (no input).
    virtual bool RunKeyInputMark(int bExactLen, int nExactLen, int bMin, unsigned long long ullMin, int bMax,
                                 unsigned long long ullMax, int nStored, CString strStored, int nInputNo,
                                 CString& strOut);

    // Array copies of the selection, asked by the array dialog (one undo
    // step; the base has nothing to copy: -1, as for refused values).
    virtual int ArrayCopiesWithText(int bLink, int bSameText, int bEdgeSpace, int nColumns, int nRows, float fSpaceX,
                                    float fSpaceY, int bColumnFirst, int bSerpentine, CString strGapX, CString strGapY);
    virtual int ArrayCopies(int bLink, int bSameText, bool bReverse, int nCount, double dRadius, double dStartAngle,
                            double dStepAngle, int bKeepOrientation);

    // Fill edits, asked by the fill dialog (the base fills nothing).
    // Gives the parameters to the selection: refills what is filled, fills the rest.
    virtual int SetFillParam(FILLED_PARS par, int nFlag);
    virtual int FillSelectedShapes(FILLED_PARS par, int nFlag, std::vector<CBaseShape*> shapes);
    // Takes the fill off the selection; bKeepApart: the outlines stay apart.
    virtual void DeleteFill(bool bKeepApart);

    // Shape values the property pane edits. Each works on the first suitable
    // shape of the selection and makes one undo step when a value changes;
    // the base has no shapes to change (0, outputs untouched).
    virtual int SetArcAngles(double start, double end, int nArcPath);
    // Circle: radius, start angle (degrees) and a third value kept for callers (0).
    virtual int GetCircleProperty(double& a, double& b, double& c);
    virtual int SetCircleProperty(double a, double b, double c, int nArcPath);
    virtual int GetPolygonProperty(int& sides);
    virtual int SetPolygonSides(int sides);
    // Rectangle corner radii (0 to 100, BL, BR, TR, TL).
    virtual int GetRectRound(int& r1, int& r2, int& r3, int& r4);
    virtual int SetRectRound(int r1, int r2, int r3, int r4);
    virtual int SetEncoderDistance(float distance);
    virtual int GetEncoderDistance(float& distance);
    virtual int SetDelayTime(int ms);
    virtual int GetDelayTime(int& ms);
    // Selected texts are marked as outlines again, not as dots.
    virtual void ClearTextFlag();
    // The first selected text's arc radius becomes half of value (a diameter).
    virtual void SetTextParam(float value);
    // Gives text everything at once (one undo step). A text that cannot be
    // laid out keeps its old content: false with the reason in strWhy.
    virtual bool SetTextFonts(CFonts* text, const CString& strText, const CString& strFont, const FONTS_PAR& fp,
                              const CODEBAR_PAR& cp, const VARTEXT_PAR& vp, CString& strWhy);
    // The unlocked selected shapes (and a lead shape's followers) take pen:
    // one undo step when a pen changes.
    virtual void SetSelectionPen(unsigned char pen);
    // Tells the property pane (its window, when set) that lParam changed.
    virtual int NotifyPropertyPane(int lParam);
    HWND m_hWndObjProp = nullptr;  // the property pane's dialog (not owned)

protected:
    // The undo core is made anew (new and open documents) for this view.
    void NewCore(CBaseView* view = nullptr);
    // The list and selection for the drawing document's own edits; every
    // change of the list goes through SetShapeVector or these, which keep
    // the GUID index in step.
    std::vector<CBaseShape*>& ShapeList()
    {
        ListChanged();
        return m_vecShapes;
    }
    std::vector<CBaseShape*>& SelectionList() { return m_vecSelected; }
    // Appends a shape whose GUID is set: a current index takes it in
    // instead of being built anew (a paste or an array into a large drawing).
    void AppendToList(CBaseShape* shape);

private:
    void BuildIndex() const;
    // The list changed: the index is stale and the list has a new revision.
    void ListChanged();
    struct GuidHash {
        size_t operator()(const GUID& g) const noexcept;
    };

    // Owned, as Core.h lays out (the core's interface trades raw pointers).
    std::vector<CBaseShape*> m_vecShapes;
    std::vector<CBaseShape*> m_vecSelected;  // references into m_vecShapes
    CDocParam m_DocParam;
    std::unique_ptr<CCore> m_pCore;
    mutable std::unordered_map<GUID, size_t, GuidHash> m_mapIndex;  // places of the top-level shapes
    mutable bool m_bIndexValid = false;
    uint64_t m_nListRevision = 0;
};
