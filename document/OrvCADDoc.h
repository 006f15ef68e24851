// COrvCADDoc: the drawing document: the shapes in marking order, the
// selection, the undo core and the edits every other part of the program
// makes through it.
#pragma once

#include <memory>
#include <unordered_set>
#include <vector>

#include "BaseDoc.h"
#include "Gdiplus.h"
#include "ShapePoint.h"
#include "UndoPayloads.h"

class CBaseFrame;
class QImage;
class CDocFrameLink;

class COrvCADDoc : public CBaseDoc {
    DECLARE_DYNCREATE(COrvCADDoc)
public:
    COrvCADDoc();
    ~COrvCADDoc() override;

    // ---- lifecycle and files ----
    BOOL OnNewDocument() override;
    // Binds the document to the first card when the system parameters ask
    // for it and no card holds it yet; bOnlyWithDevices: only while cards are present.
    void AssocFirstDev(bool bOnlyWithDevices);
    BOOL OnOpenDocument(LPCTSTR lpszPathName) override;
    BOOL OnSaveDocument(LPCTSTR lpszPathName) override;
    void OnCloseDocument() override;
    BOOL DoFileSave() override;
    // After an open the native ".qdx" becomes ".qdxx" (saved in the new format).
    void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE) override;
    virtual void FileSave();
    virtual void FileSaveAs();
    virtual void FileClose();
    // G-code and HPGL of the whole drawing; 0 when written, -1 (and a message)
    // when the file cannot be written.
    virtual int ExportGCode(const CString& path);
    virtual int ExportPlt(const CString& path);
    // The selection as an image-library entry: path + ".xml" and a 90 x 90
    // thumbnail; false (the user told when the file failed) when none was made.
    bool ExportSelectionXml(QImage* pThumbnail, const CString& path);

    // ---- undo ----
    virtual void AddUndoItem(CUND_Base* rec);  // takes ownership
    virtual bool OnEditUndo();
    virtual bool OnEditRedo();
    virtual bool IsAbleToUndo() const;
    virtual bool IsAbleToRedo() const;

    // ---- clipboard, captions, pens, deletion ----
    int CopyToClipboard();
    int PasteFromClipboard();
    virtual void PasteShapes();
    virtual CBaseShape* GetCurShape() const { return m_pCurShape; }
    // Steps every variable text's parts: 0 next, 1 previous, 2 back to the
    // start; the values are stored for the next run.
    void StepSerialNumbers(int mode);
    // Database parts of the unlocked variable texts start at their first row again.
    void ResetSqlTexts();
    // The caption dialog for the selection, seeded with shape's caption.
    virtual void EditShapeCaption(CBaseShape* shape);
    virtual void SetSelectionCaption(const CString& caption);
    virtual void SetSelectionPen(unsigned char pen);
    virtual void RefreshObjectList();
    // Replaces each unlocked selected shape by its curve form in its place
    // (one undo step per shape); the number converted.
    virtual int ConvertToCurve();
    // Replaces each unlocked selected path by a group of its dashes in its
    // place (one undo step per shape); the number converted, -1 when the
    // length or gap is below 0.01 (nothing touched).
    int ConvertToDashed(double length, double gap);
    virtual int DeleteSelected();
    virtual int DeleteShape(CBaseShape* shape);
    // Frees every shape and clears the undo core (whose records may name them).
    virtual int DeleteAllShapes();
    // Frees every shape; the current and previous shape go with them.
    void DeleteContents() override;

    // ---- selection and hit tests ----
    virtual void ClearSelection();
    virtual void DeselectAll();
    virtual void InvertSelection();
    void SelectAll();
    virtual void SelectShape(CBaseShape* shape, bool bSkip);
    virtual bool IsShapeAtPoint(const tagPOINTF& pt) const;
    virtual bool SelectShapeAtPoint(tagPOINTF pt);
    virtual bool PickAtPoint(tagPOINTF pt);
    virtual int SelectInRect(tagPOINTF a, tagPOINTF b);
    virtual int AddSelectionByRect(const tagPOINTF& a, const tagPOINTF& b);
    virtual void OnSelectionChanged();
    virtual bool GetSelectionRect(Gdiplus::RectF& r) const;
    virtual void SetSelectionRect(const Gdiplus::RectF& r) { m_rcSelect = r; }
    virtual void UpdateSelectionRect();
    virtual void GetSelectionCenter(tagPOINTF& pt) const;
    virtual bool GetSelectionBounds(Gdiplus::RectF& r) const;
    virtual bool GetShapesBounds(Gdiplus::RectF& r, bool bSelectedOnly) const;
    virtual bool GetListBounds(Gdiplus::RectF& r, const std::vector<CBaseShape*>& list) const;

    // ---- transforms ----
    virtual int MoveSelection(float dx, float dy, bool bRecord);
    virtual void MoveSelectionToPosition();
    virtual int RotateSelection(double angle, tagPOINTF centre, bool bRecord);
    virtual int ResizeSelection(tagPOINTF ref, double fx, double fy, bool bRecord);
    // While a handle is dragged: each shape to width x height about ref
    // (a side within 0.001 of the target stays); never recorded.
    virtual int ResizeSelectionLive(tagPOINTF ref, double width, double height);
    virtual int SlopeSelection(tagPOINTF ref, double sx, double sy, bool bRecord);
    virtual int MirrorSelection(tagPOINTF axis, unsigned int flags, bool bKeepCopy, bool bRecord);
    virtual bool GetReferencePoints(tagPOINTF* pts) const;
    virtual void GetReferencePointList(std::vector<tagPOINTF>& pts) const;
    virtual void GetReferenceOffsetList(std::vector<tagPOINTF>& pts) const;
    void AlignSelection(int mode);
    bool DistributeSelection(int direction);

    // ---- locking, predicates, order, nudges ----
    virtual bool HasLockedShape() const;
    virtual void UnlockAll();
    virtual void SetSelectionLock(bool bLock);
    virtual bool HasShapes() const { return !GetShapeVector().empty(); }
    virtual bool HasSelection(int nAtLeast, bool bRealOnly) const;
    virtual bool IsSingleSelection() const;
    double GetDirectionKey(CBaseShape* shape, double dx, double dy) const;
    // Puts the selection at the head of the marking order in a serpentine
    // order along (dx, dy); false when the order did not change.
    bool SortSelectionByDirection(double dx, double dy);
    // 0 left, 1 right, 2 down, 3 up (other values do nothing); big: the big step.
    void NudgeSelection(int nDirection, bool bBig = false);
    void RotateStep(bool bClockwise);

    // The frame's link for the panes (installed by the frame; may be null).
    static void SetFrameLink(CDocFrameLink* link) { s_pFrameLink = link; }
    static CDocFrameLink* GetFrameLink() { return s_pFrameLink; }
    // The folder untitled documents are named in (the program folder).
    static void SetUntitledFolder(const CString& folder) { s_strUntitledFolder = folder; }
    // Shapes to paste: clones owned by the clipboard.
    static std::vector<std::unique_ptr<CBaseShape>>& Clipboard();

    CBaseShape* m_pCurShape = nullptr;
    CBaseShape* m_pPrevShape = nullptr;
    int m_bQuietSave = 0;
    Gdiplus::RectF m_rcSelect{};
    float m_ptPasteOffset[2] = {0, 0};
    bool m_bCacheValid = false;
    int m_nFillState = 0;

    // Saves a modified document that has a file (the auto-save timer).
    virtual void CheckAutoSave();

protected:
    // The Edit menu, the align and assist toolbars, order and nudges.
    void OnEditCmd(UINT nID);
    void OnUpdateEditCmd(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

    // Invalidate the view and ask the frame to redraw.
    void Redraw();
    CBaseFrame* Frame() const;
    bool HasRight(int nRight) const;
    // A list-change payload holding only the edit's change.
    static tagUndoShapeLists* ListPayload(tagShapeListDiff diff);
    // The views show the selection's tracker (or not).
    void SetTrackerShown(bool bShown);
    // Forgets the current shapes when they leave the document.
    void ForgetShapes();
    std::vector<CBaseShape*> UnlockedSelection() const;
    // Moves one shape and its same-kind linked shapes (and master); appends
    // every shape moved to moved.
    bool RunUndoStep(bool redo);
    bool MovesSelection(const tagUndoShapeParams& p);
    void MoveWithLinks(CBaseShape* s, float dx, float dy, std::vector<CBaseShape*>& moved,
                       std::unordered_set<CBaseShape*>& seen);
    int ExportVectors(const CString& path, bool bGCode);
    // Resizes: each shape changed once, with the point it was zoomed about.
    using ZoomedList = std::vector<std::pair<CBaseShape*, tagPOINTF>>;
    // The one selected, unlocked shape whose linked shapes follow it, or null.
    CBaseShape* LeadShape() const;
    void ZoomOnce(CBaseShape* s, tagPOINTF ref, double fx, double fy, ZoomedList& zoomed);
    void ZoomFollowers(CBaseShape* lead, const Gdiplus::RectF& r0, tagPOINTF ref, double fx, double fy,
                       ZoomedList& zoomed);
    // Puts repl (taken over) in the place of old in the list and the
    // selection with one undo record; false when old is not in the list.
    bool ReplaceInPlace(CBaseShape* old, std::unique_ptr<CBaseShape> repl);
    int FinishConversion(int converted);

private:
    bool m_bJustOpened = false;
    static CDocFrameLink* s_pFrameLink;
    static CString s_strUntitledFolder;
};
