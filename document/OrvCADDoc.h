// COrvCADDoc: the drawing document: the shapes in marking order, the
// selection, the undo core and the edits every other part of the program
// makes through it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "BaseDoc.h"
#include "Gdiplus.h"
#include "PreviewPoint.h"
#include "ShapePoint.h"
#include "UndoPayloads.h"

class CBaseFrame;
class CBaseView;
class QImage;
class QPainter;
class QTransform;
class CDocFrameLink;
class CElementShape;
class CFilledShape;
class CGroupShape;
struct tagVectorReader;
struct tagVectorReadOptions;
class CShowDlg;

// The text after the last "/" (or "\"), the whole text when there is none.
CString FileNameFromPath(const CString& path);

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
    // After an open: bound to the first card under its final path.
    void OnDocumentEvent(DocumentEvent deEvent) override;
    // Its path, or the ".qdx" or vector file it was opened from while it
    // keeps the path it got then.
    BOOL IsOpenedFrom(LPCTSTR lpszPathName) const override;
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
    // The kinds of selected shapes (members of groups too) an image-library
    // entry cannot hold, as the user reads them; empty when it holds all.
    std::vector<CString> SelectionNotKeptInLibrary() const;
    // An image-library entry's drawing (OrvCADDocImportXml.cpp): each shape
    // element of the file's first "Shape" appended, the entry's shapes
    // together centred on the mouse cursor over the view (on pCentre; left
    // where they are without one), the whole entry one undo step. FALSE, with a
    // message and nothing added, when the file gives no shape or a shape
    // reaching beyond the vector readers' coordinate bound.
    BOOL ImportShapeXml(CString path);
    BOOL ImportShapeXmlAt(const CString& path, const tagPOINTF* pCentre);
    // The mouse cursor over the first view, in drawing units; false without a view.
    bool CursorDrawingPoint(tagPOINTF& pt) const;
    // Puts the shapes a mark takes one by one (a group's basic shapes, every
    // other shape whole) in the card's marking order, setting reverse flags.
    using PreviewOrderFn = std::function<void(std::vector<CBaseShape*>& shapes)>;
    // The marking-path preview's points (OrvCADDocPreview.cpp): every shape in
    // marking order (only the selected ones while the view shows a selection),
    // one path index per polyline, in the first view's device pixels
    // (drawing millimetres without a view). With an order, the shapes go in
    // that order and a reversed one from its last point to its first, as the
    // card marks them. Always 0.
    int BuildPreviewPaths(std::vector<tagPreviewPoint>& out, const PreviewOrderFn& order = {});
    // The run's hatch-angle stepping switch of the preview (0 at start).
    static int& PreviewAngleStepping();

    // ---- vector-file import (OrvCADDocImport.cpp) ----
    // The file's drawing as one new group at the end of the list, selected,
    // one undo step; null (and a message) when nothing was imported.
    virtual CGroupShape* LoadVectors(CString path, int bDxfInch, bool bCenter, bool bRefresh);
    // Moves the group into the work area when needed; false: too large.
    // placed (when given) gets the group's rectangle where it now lies, when
    // that came out of the check. bCentred: the read placed it at the
    // centre already (tagVectorReadOptions::bCenter).
    bool CheckImportBounds(CGroupShape* group, bool bCenter, std::optional<Gdiplus::RectF>* placed = nullptr,
                           bool bCentred = false);
    // Appends the group (the document owns it then) with its undo record.
    void RecordVectorImport(CGroupShape* group);

    // ---- dynamic-file groups (OrvCADDocDynamic.cpp) ----
    // Reads every visible dynamic-file group (only selected ones when
    // bSelOnly) again from its file, in its place, before a mark. A missing
    // file is said and its group kept; false when a file could not be read
    // (said; its old content stays).
    bool ReloadDynamicFiles(bool bSelOnly);
    bool ReloadFilledDynamicChildren(CFilledShape* filled);
    // The group the next LoadVectors replaces: it leaves the list in the
    // import's undo step, and only when the import succeeds.
    void SetReplacedGroup(CGroupShape* group) { m_pReplacedGroup = group; }
    // Without a parent the shape joins the list; a group or filled parent takes
    // it as a member, a combined one as a part; others take nothing (the
    // shape is freed). The document or parent owns it afterwards.
    static void AddImportedShape(COrvCADDoc* doc, CBaseShape* shape, CBaseShape* parent);
    // Opening a vector file: its drawing in this (new) document, with the
    // import options of "config/DlgPar.cfg"; FALSE when nothing was read.
    BOOL OpenVectorDocument(const CString& path);
    // What the reader of path is given when the file is opened as a drawing.
    static tagVectorReadOptions OpenVectorOptions(const CString& path);

    // ---- path offset at a click (OrvCADDocOffset.cpp) ----
    // Offsets the outline of each unlocked selected shape by fLength: inwards
    // when pt lies within the shape's rectangle, outwards otherwise. Each
    // result is a new group (the first one selected); with bDeleteOld a shape
    // whose offset gave something goes. One undo step, which owns what went.
    // The number of groups made.
    int OffsetSelectionAtPoint(const tagPOINTF& pt, float fLength, bool bDeleteOld, bool bArcTransition = false);

    // ---- array copies (OrvCADDocArray.cpp; one undo step each) ----
    // A grid of columns x rows cells with the selection in the first; each
    // unlocked selected shape becomes a source that keeps the values and,
    // with bLink, its copies' GUIDs (a new run first takes the old copies
    // away). Column-first fills columns; serpentine runs every other row
    // (column) backwards. With bEdgeSpace the spacings are between edges and
    // the gap lists ("1,2": the last repeats) give each gap of their axis.
    // 0, or -1 for fewer than one column or row or no selection.
    int ArrayCopiesWithText(int bLink, int bSameText, int bEdgeSpace, int nColumns, int nRows, float fSpaceX,
                            float fSpaceY, int bColumnFirst, int bSerpentine, CString strGapX,
                            CString strGapY) override;
    // nCount places on a circle of dRadius through the selection's centre
    // at dStartAngle (degrees), dStepAngle apart (clockwise with bReverse):
    // the source is the first, count - 1 copies follow, turned with the
    // circle unless bKeepOrientation. 0, or -1 for a count below 1.
    int ArrayCopies(int bLink, int bSameText, bool bReverse, int nCount, double dRadius, double dStartAngle,
                    double dStepAngle, int bKeepOrientation) override;
    // The item at index of a comma-separated list (past the end: the last),
    // its number in value (0 when it is none); empty for a negative index.
    static CString ParseNumberList(int index, CString list, float& value);

    // ---- path cleaning (OrvCADDocClean.cpp; one undo step each) ----
    // Cuts a gap of fCutLength into the unlocked selected paths (also inside
    // groups, combined and filled shapes) wherever they cross another
    // selected shape. The number of paths cut; -1 for a length not above 0.
    int RemoveCrossPoints(float fCutLength);
    // Joins unlocked selected paths whose ends lie within fGap into one
    // polyline and closes those whose own ends do; groups join their own
    // paths. The number of results; -1 for a negative gap.
    int AutoConnect(float fGap);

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
    void SetSelectionPen(unsigned char pen) override;
    virtual void RefreshObjectList();
    // Replaces each unlocked selected shape by its curve form in its place
    // (one undo step per shape); the number converted.
    virtual int ConvertToCurve();
    // Replaces each unlocked selected path by a group of its dashes in its
    // place (one undo step per shape); the number converted, -1 when the
    // length or gap is below 0.01 (nothing touched).
    int ConvertToDashed(double length, double gap);
    virtual int DeleteSelected();
    // One shape (when unlocked) and its linked shapes, one undo step; 0.
    virtual int DeleteShape(CBaseShape* shape);
    // ---- structure (one undo step each) ----
    // Takes the shapes out of the list and the selection without destroying
    // them; empties shapes.
    int RemoveShapes(std::vector<CBaseShape*>& shapes);
    // The shaping dialog's start button: on when bEnable and a mode is chosen.
    static void EnableOverlayButton(bool bEnable);
    // The selection as one new group at the end, unselected; 0 below two shapes.
    int GroupSelection();
    // The frame's group: linked shapes join, the group is selected and current.
    int GroupSelectedShapes();
    // Breaks selected groups and filled shapes (bTexts: texts take part in the record).
    int UnGroupShape(bool bTexts);
    int CombineSelection();
    int UncombineSelection();
    // Inserts insert after shape (top level) or before it (inside container),
    // or takes shape out when insert is null; 1 when found. Records nothing.
    int ReplaceShape(CBaseShape* container, CBaseShape* shape, CBaseShape* insert);
    // Puts shape in place of the top-level shape at index and destroys the old
    // one, recording nothing. The undo history goes first: its steps could
    // bring the old shape back. False (shape not taken) for a bad index.
    bool SwapShapeUnrecorded(size_t index, std::unique_ptr<CBaseShape>& shape);
    // Shows a shape a host's edit made (its rectangle when known, so that
    // nothing measures a big one again): the only one selected, the views
    // making their next picture anew in slices, the object list refreshed.
    // Neither recorded nor marked as a change to save.
    void ShowEditedShape(CBaseShape* shape, const std::optional<Gdiplus::RectF>& rect);
    // One text per character of each selected text; the number made.
    int SplitText();
    // Selects the unlocked top-level shapes the last undo or redo step
    // changed (what a redo brought back).
    void SelectUndoShapes();
    // Selects the last shape of the drawing (unless locked) and makes it current.
    virtual void SelectLastShape();
    // Weld (1), trim (2) or intersect (3) the stored overlay sources with the
    // selected shape (for a group or combined shape: its part under pt).
    // 1 done (one undo step), 0 nothing came of it, -1 no target: the user is
    // asked whether to go on picking. A source that left the drawing since
    // it was chosen (undone, deleted) refuses the overlay with a message and
    // ends the picking: the sources must be chosen again.
    int ExecuteShapeOverlay(int nMode, int bKeepSource, int bKeepTarget, tagPOINTF pt);
    // The shaping dialog's start: the sources, remembered by id as well.
    void SetOverlaySources(const std::vector<CBaseShape*>& sources);
    std::vector<CBaseShape*> m_vecOverlayShapes;  // the sources (references)
    int m_bOverlayPicking = 0;                    // waiting for the target click
    // Every text showing strOld shows strNew (one step per text).
    void SetTextContent(CString strOld, CString strNew);

    // ---- fill ----
    int SetFillParam(FILLED_PARS par, int nFlag) override;
    int FillSelectedShapes(FILLED_PARS par, int nFlag, std::vector<CBaseShape*> shapes) override;
    void DeleteFill(bool bKeepApart) override;
    // The fill dialog on the selection (the Fill command).
    virtual void ShowFillDialog(int nReserved);
    // Unlocked selected shapes the fill can take, and the kind of the last.
    int FillEnableCount(int* pLastKind) const;
    // The fill defaults from the fill configuration file.
    static void LoadFillDefaults();

    // ---- shape values of the property pane (OrvCADDocProps.cpp) ----
    int SetArcAngles(double start, double end, int nArcPath) override;
    int GetCircleProperty(double& a, double& b, double& c) override;
    int SetCircleProperty(double a, double b, double c, int nArcPath) override;
    int GetPolygonProperty(int& sides) override;
    int SetPolygonSides(int sides) override;
    int GetRectRound(int& r1, int& r2, int& r3, int& r4) override;
    int SetRectRound(int r1, int r2, int r3, int r4) override;
    int SetEncoderDistance(float distance) override;
    int GetEncoderDistance(float& distance) override;
    int SetDelayTime(int ms) override;
    int GetDelayTime(int& ms) override;
    void ClearTextFlag() override;
    void SetTextParam(float value) override;
    bool SetTextFonts(CFonts* text, const CString& strText, const CString& strFont, const FONTS_PAR& fp,
                      const CODEBAR_PAR& cp, const VARTEXT_PAR& vp, CString& strWhy) override;
    int NotifyPropertyPane(int lParam) override;
    // The element takes value (one undo step) unless same says it has it.
    void SetElementValue(CElementShape* e, double value, const std::function<bool(double)>& same);

    // ---- key-input marking ----
    // Asks the operator for the text (checks as given); with an input number
    // 1 to 8 the mark then waits for that card input (low bit = active); a
    // number outside 0..8 is refused.
    bool RunKeyInputMark(int bExactLen, int nExactLen, int bMin, unsigned long long ullMin, int bMax,
                         unsigned long long ullMax, int nStored, CString strStored, int nInputNo,
                         CString& strOut) override;
    // Waits, keeping the windows working, until input nInput (1 to 8) of the
    // first card is active: false when cancelled, timed out or without a card.
    static bool WaitForInputBit(int nInput, int nTimeoutMs, const std::function<bool()>& cancelled);
    // How long a key-input mark waits for its input, in milliseconds.
    static int s_nInputWaitMs;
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
    // The first circle under pt (list order) that the view shows.
    virtual bool FindCircleAtPoint(const tagPOINTF& pt, CBaseShape*& found) const;
    // A shown shape is hit at pt, or pt lies in a shown shape's box.
    virtual bool IsShapeAtPoint(const tagPOINTF& pt) const;
    // The last shape hit at pt becomes the only selected one.
    virtual bool SelectShapeAtPoint(tagPOINTF pt);
    // The pick tool's click: the first shape hit in list order, except that
    // a second filled shape hit wins over the first, arc, dot-matrix and
    // filled texts are picked by their box, and a picture only when nothing
    // else was hit. Shapes before the picked one are deselected.
    virtual bool PickAtPoint(tagPOINTF pt);
    // Arc, dot-matrix and filled texts: their outlines are too thin to hit,
    // a point anywhere in their box picks them.
    static bool PicksByBox(const CBaseShape* s);
    // Left to right selects what lies inside, right to left what touches;
    // locked shapes are deselected, hidden ones kept. The number selected.
    virtual int SelectInRect(tagPOINTF a, tagPOINTF b);
    // Adds the shapes inside a..b and the one hit at b; deselects nothing.
    virtual int AddSelectionByRect(const tagPOINTF& a, const tagPOINTF& b);
    // The pick tool's selection from press a to release b: Ctrl adds,
    // Ctrl+Shift changes nothing, anything else selects anew (a click
    // picks at b, a drag by rectangle). The number selected.
    virtual int SelectByTool(const tagPOINTF& a, const tagPOINTF& b, int keys);
    virtual void OnSelectionChanged();
    // The status bar's text for the selection: count, kind and size.
    CString SelectionStatusText() const;
    // That text, kept as what the status bar shows (the frame puts it there).
    CString TakeSelectionStatus();
    // Puts that text in the status bar.
    void ShowSelectionStatus();
    virtual bool GetSelectionRect(Gdiplus::RectF& r) const;
    // A new size of the selection also reaches the status bar while the bar
    // still describes this selection.
    virtual void SetSelectionRect(const Gdiplus::RectF& r);
    virtual void UpdateSelectionRect();
    virtual void GetSelectionCenter(tagPOINTF& pt) const;
    virtual bool GetSelectionBounds(Gdiplus::RectF& r) const;
    virtual bool GetShapesBounds(Gdiplus::RectF& r, bool bSelectedOnly) const;
    virtual bool GetListBounds(Gdiplus::RectF& r, const std::vector<CBaseShape*>& list) const;

    // ---- transforms ----
    virtual int MoveSelection(float dx, float dy, bool bRecord);
    // The reference point the drawing parameter Origin names goes to
    // (MoveRotateX, MoveRotateY).
    virtual void MoveSelectionToPosition();
    // The index in the reference-point order of the point Origin names
    // (0 centre, 1 bottom-left, then anticlockwise); -1 outside 0..8.
    static int OriginToReferenceIndex(int nOrigin);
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
    virtual bool GetReferenceOffsets(tagPOINTF* pts) const;
    // Copies of the unlocked selected shapes at the end of the list, one
    // undo step that takes them out again; with bSelect the copies become
    // the selection. The copies (none without a selection).
    std::vector<CBaseShape*> DuplicateSelection(int bSelect);
    // The transform pages re-read the selection (bSingle: one shape) or
    // enable their inputs; both go to the pages bound to this document.
    void RefreshTransformPages(int nReserved, int bSingle);
    int EnableTransformPages(int bEnable);
    void AlignSelection(int mode);
    bool DistributeSelection(int direction);

    // ---- locking, predicates, order, nudges ----
    virtual void UnlockAll();
    virtual void SetSelectionLock(bool bLock);
    // Some shape of the list is locked.
    bool HasLockedShape() const;
    virtual bool HasShapes() const { return !GetShapeVector().empty(); }
    virtual bool HasSelection(int nAtLeast, bool bRealOnly) const;
    // Exactly one unlocked shape selected (locked ones do not count).
    virtual bool IsSingleSelection() const;
    double GetDirectionKey(CBaseShape* shape, double dx, double dy) const;
    // Puts the selection at the head of the marking order in a serpentine
    // order along (dx, dy); false when the order did not change.
    bool SortSelectionByDirection(double dx, double dy);
    // The sort tool's order: lead's shapes become the first of the selected,
    // unlocked, real shapes, in lead's order, the rest follow in their
    // current order; they keep their places in the list. When nJoinStep is
    // the newest undo step (an earlier call's), the change joins it, so that
    // a sort session is one step. The step's id, 0 when nothing changed.
    unsigned OrderSelection(const std::vector<CBaseShape*>& lead, unsigned nJoinStep);
    // The selected, real, visible shapes in marking order: the
    // chain the sort tool's arrows show.
    std::vector<CBaseShape*> GetSortChain() const;
    // The sort tool's arrows from each shape of the chain to the next, over
    // the shapes, xf mapping drawing units to device pixels.
    void DrawSortArrows(QPainter& p, const QTransform& xf) const;
    // Puts the shapes in order (the same shapes as the list, reordered), with
    // one undo step when bRecord; false, touching nothing, when order is not
    // a reordering of the list or changes nothing.
    bool SetShapeOrder(const std::vector<CBaseShape*>& order, bool bRecord);
    // A barcode text that is unlocked and has no inverse copy yet.
    static bool CanAddInverseCode(const CBaseShape* shape);
    // For each such shape among shapes: an inverse copy captioned with "(R)"
    // appended at the end of the list, the two paired, one undo step per
    // copy. The number of copies.
    int AddInverseCodes(const std::vector<CBaseShape*>& shapes);
    // 0 left, 1 right, 2 down, 3 up (other values do nothing); big: the big
    // step. Under the node-edit tool the small step moves the chosen nodes.
    void NudgeSelection(int nDirection, bool bBig = false);
    // Moves the chosen nodes of the current path (polyline, curve, or the
    // paths of a combined shape) while the node-edit tool is current; one
    // undo step. False when nothing moved.
    bool NudgeEditPoints(float dx, float dy);
    // The kind of the view's current tool (0 without a view or tool).
    int CurrentToolKind() const;
    void RotateStep(bool bClockwise);
    // After a nudge or a rotation step: the panes and the status bar follow.
    void AfterKeyStep();

    // The frame's link for the panes (installed by the frame; may be null).
    static void SetFrameLink(CDocFrameLink* link) { s_pFrameLink = link; }
    static CDocFrameLink* GetFrameLink() { return s_pFrameLink; }
    // The folder untitled documents are named in (the program folder).
    static void SetUntitledFolder(const CString& folder) { s_strUntitledFolder = folder; }
    // Shapes to paste: clones owned by the clipboard.
    static std::vector<std::unique_ptr<CBaseShape>>& Clipboard();

    CBaseShape* m_pCurShape = nullptr;
    // The pen list's current pen while this drawing is active: the last
    // selected shape's, shown by the pen list.
    int m_nCurPen = 0;
    void UpdateCurrentPen();
    CBaseShape* m_pPrevShape = nullptr;
    int m_bQuietSave = 0;
    Gdiplus::RectF m_rcSelect{};
    CString m_strShownStatus;  // the selection text this drawing last put in the status bar
    float m_ptPasteOffset[2] = {0, 0};
    bool m_bCacheValid = false;
    int m_nFillState = 0;
    std::vector<GUID> m_vecOverlayIds;  // the sources' ids, found again before use
    // The sources found again by id; false when one is no longer in the drawing.
    bool ResolveOverlaySources();
    // Sends the first view the pick-tool command unless it is on already.
    void SwitchToPickTool();
    // Takes gone and the shapes linkIds name out of the drawing, one undo step.
    void DeleteWithLinks(std::unordered_set<CBaseShape*>& gone, const std::vector<GUID>& linkIds);
    CShowDlg* m_pShowDlg = nullptr;  // the loading notice while a fill or DXF read runs (owned)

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
    // Appends the shapes (owned by the document from now on); the payload
    // of the list record that names them.
    tagUndoShapeLists* AppendShapes(const std::vector<CBaseShape*>& shapes);
    // The views show the selection's tracker (or not).
    void SetTrackerShown(bool bShown);
    // A drawing view shows the selection's box (true without drawing views).
    bool IsTrackerShown() const;
    CBaseView* FirstView() const;
    // Visible and, with a window, inside it.
    bool IsPickable(const CBaseShape* s) const;
    // The click tolerance in millimetres along x and y at the view's zoom.
    void GetPickTolerance(double& tx, double& ty) const;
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
    // A list record with the list before the edit.
    tagUndoShapeLists* BeginListEdit() const;
    int MakeGroup(bool bWithLinks, bool bSelect);
    // The list after the edit, the record to the core, then AfterStructureEdit.
    void EndListEdit(tagUndoShapeLists* p, CUND_Base* rec);
    // The current shapes checked, panes refreshed, views redrawn.
    void AfterStructureEdit();
    // A group's or combined shape's members at the end of the list, selected;
    // the container and its linked shapes leave the list (records keep them).
    void BreakIntoMembers(CBaseShape* container);
    // A filled shape named like the first named shape of from.
    CFilledShape* NewFilledShape(const FILLED_PARS& par, const std::vector<CBaseShape*>& from) const;
    int FillShapesInto(tagUndoMultiFill& p, const FILLED_PARS& par, const std::vector<CBaseShape*>& shapes);
    void EndFillEdit(tagUndoMultiFill* p, int changed);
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
    using tagArrayPar = CBaseShape::tagArrayPar;
    // The array's start: the unlocked selected shapes and their old copies
    // leave the list; copies of them, holding par, become the selected sources.
    std::vector<CBaseShape*> StartArray(const tagArrayPar& par);
    // One more copy of src at the end of the list, linked to it with bLink.
    // pattern: what the copy is cloned from, when not src itself (src without its outlines).
    CBaseShape* AddArrayCopy(CBaseShape* src, int bLink, int bSameText, tagUndoShapeLists& rec,
                             const CBaseShape* pattern = nullptr);

private:
    // Readers of the image-library elements, one per element; the context
    // holds the parser inside the element, its parent and the shapes read.
    struct tagXmlReadCtx;
    void ImportXmlElement(tagXmlReadCtx& ctx);
    void ImportXmlPoint(tagXmlReadCtx& ctx);
    void ImportXmlPolyLine(tagXmlReadCtx& ctx);
    void ImportXmlPolygon(tagXmlReadCtx& ctx);
    void ImportXmlCircle(tagXmlReadCtx& ctx);
    void ImportXmlEllipseArc(tagXmlReadCtx& ctx);
    void ImportXmlRectangle(tagXmlReadCtx& ctx);
    void ImportXmlBezierCurve(tagXmlReadCtx& ctx);
    void ImportXmlFonts(tagXmlReadCtx& ctx);
    void ImportXmlGroup(tagXmlReadCtx& ctx);
    void ImportXmlCombine(tagXmlReadCtx& ctx);
    void ImportXmlFilled(tagXmlReadCtx& ctx);
    void ImportXmlGroupLike(tagXmlReadCtx& ctx, CGroupShape* group);
    void ImportXmlChildren(tagXmlReadCtx& ctx, CBaseShape* parent, bool bFilled);
    void ReadFillParams(tagXmlReadCtx& ctx, CFilledShape* filled);
    // The read entry's top-level shapes moved together onto the centre point.
    static void CentreImported(tagXmlReadCtx& ctx);
    // Checks a new leaf shape, then keeps it as KeepImported does.
    void FinishImportedLeaf(CBaseShape* shape, tagXmlReadCtx& ctx);
    // A new shape goes to its container, or (top level) waits in the context
    // until the whole entry is read and placed in one step.
    static void KeepImported(CBaseShape* shape, tagXmlReadCtx& ctx);
    // An element that carries no geometry adds nothing; it is counted for the report.
    static void SkipEmptyXmlElement(tagXmlReadCtx& ctx);

    // The file through its reader: checked, recorded, announced and selected;
    // null (and a message) when it gave nothing.
    CGroupShape* ImportVectorFile(const tagVectorReader& reader, const CString& path, bool bInch, bool bCenter);

    bool m_bJustOpened = false;
    bool m_bVectorOpened = false;
    CString m_strOpenedFrom;  // the file read when it differs from the path
    CGroupShape* m_pReplacedGroup = nullptr;
    // A shape whose rectangle is known (an import just placed), for the
    // selection and the drawing's bounds to take; set only around the calls
    // that take it.
    const CBaseShape* m_pKnownRect = nullptr;
    Gdiplus::RectF m_rcKnown;
    // The rectangle of every shape when known (a drawing just opened that
    // was measured as it was read); set only around the call that takes it.
    std::optional<Gdiplus::RectF> m_rcListKnown;
    // The group the last import placed, with its rectangle when the placing
    // found it: an open measures its drawing by it.
    const CBaseShape* m_pPlaced = nullptr;
    std::optional<Gdiplus::RectF> m_rcPlaced;
    static CDocFrameLink* s_pFrameLink;
    static CString s_strUntitledFolder;
};
