// COrvCADView: the view of one drawing document. It turns mouse and keys
// into calls of the current tool and of its pick tool, keeps the view mode,
// paints through a back buffer of its own (grid, guide lines, centre cross,
// work area, the shapes from cached flattened paths), then the tracker, the
// node overlay and the rubber band on top, and keeps the rulers and the
// status bar in step. Guide lines and snapping, tool switching and the edit
// commands are in OrvCADViewGuides.cpp, OrvCADViewTools.cpp and
// OrvCADViewEdit.cpp.
#pragma once

#include <functional>
#include <optional>

#include <QCursor>
#include <QImage>
#include <QPainterPath>
#include <vector>

#include "Menu.h"
#include "PickTool.h"
#include "ShapePathCache.h"
#include "SketchHost.h"
#include "ZoomView.h"

// To the view from the thread that painted its first picture aside.
#define WM_VIEW_PICTURE_DRAWN (WM_APP + 0x110)

class CCmdUI;
class CPicture;
class CLang;
class CRulerSplitterWnd;
class QImage;
class QPainter;

#define IDT_WHEELZOOM 110

// What the rulers need of the view (by value).
struct tagRulerInfo {
    int nKind = 0;  // 0 full update, 3 the cursor moved
    CPoint ptFirst;
    CPoint ptCursor;
    SIZE sizeExtent{0, 0};
    float fScale = 4.0f;
    CPoint ptOffset;
    CPoint ptOrigin;
};

class COrvCADView : public CZoomView, public CSketchHost, public CPickToolHost {
    DECLARE_DYNCREATE(COrvCADView)
public:
    COrvCADView();
    ~COrvCADView() override;

    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void OnDraw(CDC*) override {}
    BOOL HasSelectedTracker() override;
    BOOL HasSelectedShape() override;
    void SetPickState() override;
    void FitNewDrawing(bool bOpened) override;
    void PaintWindow(int nCode) override;

    // Input, as the message map delivers it (public for the frame and tests).
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnRButtonDown(UINT nFlags, CPoint point);
    void OnRButtonUp(UINT nFlags, CPoint point);
    void OnMButtonDown(UINT nFlags, CPoint point);
    void OnMButtonUp(UINT nFlags, CPoint point);
    // A press whose release has not come (a dialog opens over the gesture):
    // released at the cursor, so the drawing or selection completes. Node
    // editing keeps its press. False when nothing was pending.
    bool FinishHeldPress();

    // ---- node editing (the node-edit toolbar, ID_NODE_ADD to ID_NODE_ALIGN) ----
    // The path the node commands work on: the first unlocked selected
    // polyline, curve or combined shape.
    CBaseShape* GetNodeShape() const;
    bool IsNodeCommandEnabled(UINT nID) const;
    // One undo step; false when nothing changed.
    bool RunNodeCommand(UINT nID);
    // Asks the side to align nodes to (0 left .. 3 bottom, -1 none); empty: a dialog.
    std::function<int()> m_fnAlignSide;
    // Tool switching (public for the frame and tests).
    void SetEditTool();
    void OnMButtonDblClk(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnSize(UINT nType, int cx, int cy);
    void OnTimer(UINT_PTR nIDEvent);
    BOOL OnSetCursor();
    // A visible shape lies under the drawing point q (the hover cursor).
    bool IsOverCircle(const tagPOINTF& q) const;
    static const QCursor& TextOnCircleCursor();
    bool IsOverShape(const tagPOINTF& q) const;

    // Tool switching (one operation per tool kind).
    int GetToolKind() const;
    void SetViewMode(int mode);
    void SetPickTool();
    void SetPolyLineTool();
    void SetCircleTool();
    void SetEllipseArcTool();
    void SetRectangleTool();
    void SetBezierCurveTool();
    void SetTextTool();
    void SetBarcodeTool();
    void SetPolygonTool();
    void SetPointTool();
    // The sort tool (view mode 18): clicks put the selection in marking order.
    void StartSortTool();
    // Control elements, one per click.
    void SetDelayTimerTool();
    void SetInputPortTool();
    void SetOutputPortTool();
    void SetEncoderDistanceTool();
    void SetExtAxisTool();
    // Vector files and pictures (OrvCADViewImport.cpp). bReplace: the one
    // selected vector group gives way to the new file, keeping its settings
    // and place; it goes only once the new drawing is in.
    virtual void ImportVectorFile(int bReplace);
    void SetPictureTool();
    // Places a picture file in the document (pView: this view when null) at
    // the file's resolution; one outside 10 to 10000 dpi counts as none.
    bool InsertPictureFile(CString path, CBaseView* pView);
    // The image as a new picture of its own size at its resolution (96 dpi
    // when it names none), centred on the origin, selected, one undo step;
    // null for an empty image.
    CPicture* InsertPictureImage(const QImage& img, const CString& caption, CBaseView* pView);
    // Asks for a picture file: 0 and the path in *(CString*)lParam when one was chosen.
    LRESULT OnPictureFileDialog(WPARAM wParam, LPARAM lParam);
    // WM_VIEW_SETFONTS: wParam the text shape, lParam a tagViewSetFonts.
    LRESULT OnSetFontsMsg(WPARAM wParam, LPARAM lParam);
    // WM_VIEW_REDRAWSHAPE: wParam the shape drawn anew.
    LRESULT OnRedrawShapeMsg(WPARAM wParam, LPARAM lParam);
    // WM_VIEW_PICTURE_DRAWN: the first picture's shapes were painted aside.
    LRESULT OnPictureDrawn(WPARAM wParam, LPARAM lParam);
    // The whole view as path + ".bmp" (nWhole 1); the selection's image-library
    // entry (0): the document's XML export and its thumbnail as the ".bmp".
    void SaveViewImage(const CString& path, int nWhole) override;
    // Finishing a drawing (the end-draw shortcut and the tools' menus).
    void OnEndDraw();
    // The end-draw shortcut's press (Space unless rebound): the release of
    // the key belongs to it.
    void OnEndDrawShortcut();
    // The spiral dialog about the first selected, unlocked real shape.
    void DrawSpiral();
    void OnDrawSpiral();
    void OnUpdateDrawSpiral(CCmdUI* pCmdUI);
    void OnFinishPolyLine();
    // The polyline tool's next point typed in; the drawing goes on.
    void OnInputCoordinates();
    // The menu of the polyline or curve tool in progress.
    void ShowToolMenu(CPoint screen);
    void OnUpdateToolMenuItem(CCmdUI* pCmdUI);
    void OnFinishCurve();
    void OnCloseFinishCurve();

    // The frame's pick-tool command on this view: the pick tool, and the
    // frame's steps of a tool command (offset pane hidden, drawing toolbar shown).
    void ReturnToPick();
    // The Draw menu's tool commands and the zoom commands.
    void OnToolCommand(UINT nID);
    void OnUpdateToolCommand(CCmdUI* pCmdUI);
    void OnNodeCommand(UINT nID);
    void OnUpdateNodeCommand(CCmdUI* pCmdUI);
    void OnZoomIn() override;
    void OnZoomOut() override;
    void OnZoomWindow();
    void OnZoomPan();
    void OnZoomFitScreen();
    void OnZoomSelected();
    void OnZoomWorkspace();
    void OnZoomFactor(UINT nID);
    void OnUpdateZoomFactor(CCmdUI* pCmdUI);
    void OnUpdateZoomCommand(CCmdUI* pCmdUI);
    // Applies a zoom scale and repaints.
    void ApplyZoom(float scale);

    // Status bar.
    void UpdateStatusBar();
    static CString FormatSnapStatus(int grid, int guide, int object, CLang* lang);

    // Guide lines and snapping.
    void DrawGuideLines(QPainter& p, int cx, int cy);
    // Snaps q in place: -1 the mode does not snap, 1 snapped, 0 not.
    int SnapPoint(tagPOINTF& q);
    std::vector<float> m_vecVGuides, m_vecHGuides;
    int m_nDragVGuide = -1, m_nDragHGuide = -1;

    // Edit commands.
    void OnRepeatCommand();
    void OnCancelSelect();
    void OnSnapGrid() { ToggleSnap(0); }
    void OnSnapGuideline() { ToggleSnap(1); }
    void OnSnapObject() { ToggleSnap(2); }
    // 0 grid, 1 guide lines, 2 objects.
    void ToggleSnap(int which);
    // The frame command that repeats last-command code nCode (0: none).
    static UINT RepeatCommandId(int nCode);

    // The right-button menu (OrvCADViewMenu.cpp) and the view's cut, copy, paste.
    void ShowRightMenu(CPoint screen);
    static CString GetMenuTextKey(UINT nID);
    void OnEditCut();
    void OnEditCopy();
    void OnEditPaste();
    void OnUpdateEditCommand(CCmdUI* pCmdUI);
    // Cut and copy: right 3, the selection tracker shown and no edit lock;
    // paste: right 3, no edit lock and something cut or copied before.
    bool IsEditCommandAllowed(UINT nID) const;
    void OnUpdateSnapCommand(CCmdUI* pCmdUI);
    void OnUpdateTransform(CCmdUI* pCmdUI);
    void OnTransform();
    void OnUpdateCloseFinish(CCmdUI* pCmdUI);
    CMenu m_Menu;  // menu 290, loaded on first use

    // Painting. Until the view has shown one whole picture of its drawing
    // (the first paint of a drawing just opened), a paint that draws it anew
    // takes a slice of the UI thread's time at most, and the next slice
    // follows once the event loop had its turn: the outlines are flattened
    // in slices (a shape of many segments a piece at a time), then painted
    // aside by threads of their own, up to each picture shape, whose drawing
    // (and a few outlines) comes in slices here. Meanwhile the view shows
    // what lies under the shapes.
    void PaintBuffered(QPainter& p);
    // Whether a picture is still being drawn in slices.
    bool IsPicturePartial() const { return m_bPartial; }
    // The UI thread's time of a slice, milliseconds (0: a whole picture in
    // one paint, as every paint after the first).
    static void SetFirstPictureSlice(int nMs);
    static int GetFirstPictureSlice();
    const CShapePathCache& GetPathCache() const { return m_cache; }
    void DrawBackground(QPainter& p);
    void DrawGrid(QPainter& p, int cx, int cy);
    void DrawCrossLines(QPainter& p, int cx, int cy);
    void DrawWorkArea(QPainter& p, bool bEllipse);
    void DrawShapes(QPainter& p);
    void DrawOverlays(QPainter& p);
    // A scroll bar's request (codes of the scroll messages, the thumb's
    // position for the thumb codes); returns where the bar now stands.
    int OnScrollBar(bool horizontal, UINT code, int nTrackPos);
    // After painting the bars follow the view: the client centre's place in
    // the extent, unless the horizontal thumb was just let go.
    void SyncScrollBars();
    // The newest back buffer of this view.
    const QImage& GetBackBuffer() const { return m_imgBack; }
    // The shapes changed in a way the view cannot see: draw them anew.
    void InvalidateShapeCache();
    // Where the device point p falls, with the view's rulers kept in step.
    void UpdateRulers(int kind, CPoint first, CPoint second);
    tagRulerInfo GetRulerInfo(int kind, CPoint second) const;

    // CSketchHost.
    void ShowRubberBand(const QPainterPath* path) override;
    void AddDrawnShape(std::unique_ptr<CBaseShape> shape) override;
    void ReplaceShape(CBaseShape* original, std::unique_ptr<CBaseShape> replacement) override;
    std::vector<CBaseShape*> GetSelectedShapes() const override;
    std::vector<CBaseShape*> GetDocumentShapes() const override;
    void ReplaceShapeByPieces(CBaseShape* original, std::vector<std::unique_ptr<CBaseShape>> pieces) override;
    double GetPixelSize() const override;
    void ToolFinished() override;
    unsigned SetMarkOrder(const std::vector<CBaseShape*>& lead, unsigned nJoinStep) override;

    // CPickToolHost.
    int SelectByTool(const tagPOINTF& a, const tagPOINTF& b, int keys) override;
    bool HasSelectedTracker() const override;
    bool GetSelectionRect(Gdiplus::RectF& r) const override;
    double GetHandleTolerance() const override;
    int MoveSelection(float dx, float dy, bool record) override;
    int ResizeSelection(const tagPOINTF& ref, double fx, double fy, bool record) override;
    void ShowPickPreview(const tagPickDrag* drag) override;
    bool SetTrackerCursor(int hit) override;
    bool GetCursorPoint(tagPOINTF& pt) const override;

    // The offset command: the pick tool, whose clicks offset the selection
    // while the offset pane is shown.
    void StartOffset();
    // The trim command: the cut tool (kept when it is current already, the
    // repeat code then 36), a pick tool made when the view has none, the
    // selection cleared.
    void StartCutTool();
    // The offset of the selection at pt with the offset pane's values;
    // false (nothing done) without a selection or a shown pane.
    bool OffsetAtPoint(const tagPOINTF& pt);

    int m_nViewNumber = 0;
    int m_bWheelZooming = 0;

protected:
    QWidget* CreateWidget(QWidget* pParent) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    DECLARE_MESSAGE_MAP()

private:
    friend class CViewWidget;
    template <class T, class... A>
    void SwitchTool(int kind, A&&... args);
    void CommonSwitch(int kind);
    bool GuidePress(CPoint p);
    bool GuideMove(UINT nFlags, CPoint p, const tagPOINTF& d);
    void GuideDrop(CPoint p);
    void Redraw();
    void SetFrameRedraw();
    void NoteShapesChanged();
    void InvalidateDeviceRect(const QRectF& r);
    void LoadRightMenu();
    CPoint ToScreen(CPoint p) const;
    QRectF BandDeviceRect() const;

    // The grid, guides, cross and work area: what lies under the shapes.
    void DrawBackdrop(QPainter& p);
    // Draws the shapes of a picture in slices on the back buffer; true once all are.
    bool DrawShapesSome(CShapePathCache::Clock::time_point until);

    QImage m_imgBack;
    QTransform m_xfBack;  // mapping the back buffer was drawn with
    bool m_bBackValid = false;
    // The back buffer's picture still lacks shapes: BeginDraw taken or not,
    // and the cache's drops when it was begun.
    bool m_bPartial = false;
    // The selection's box while the picture is in slices (measured once).
    std::optional<Gdiplus::RectF> m_rcPartialSelection;
    bool m_bShapesBegun = false;
    bool m_bAside = false;  // outlines of it are being painted aside
    uint64_t m_nPictureDrops = 0;
    bool m_bPictureShown = false;  // a whole picture of the drawing was shown
    int m_nPaintedDirections = 0;  // the path-direction switch the buffer shows
    CShapePathCache m_cache;
    QPainterPath m_pathBand;  // rubber band, drawing units
    bool m_bBand = false;
    // The right press ended a drawing: its release opens no menu.
    bool m_bRightEndedDrawing = false;
    // The right press came while a polyline or curve was drawn: its release
    // shows the tool's menu.
    bool m_bToolMenu = false;
    CMenu m_ToolMenu;  // the tools' menus, loaded on first use
    tagPickDrag m_pickDrag;
    bool m_bPickDrag = false;
    tagPOINTF m_ptfCursor;
    bool m_bZoomBusy = false;
    // A left press went to the drawing and its release has not come yet.
    bool m_bPressHeld = false;
    // The end-draw shortcut took the key press that is still down.
    bool m_bSpaceUpTaken = false;
    void HoldPress(bool bHeld);
    // The fit of a new (1) or opened (2) drawing, made again at each size
    // the window takes until it is first painted at its shown size.
    int m_nPendingFit = 0;
    // The drawing's bounds as it was opened, for the pending fit.
    Gdiplus::RectF m_rcFitBounds{};
    bool m_bFitBounds = false;
    float m_fFittedZoom = 0;  // the zoom the fit gave
    unsigned m_nFittedZoomSets = 0;
    void ApplyPendingFit();
    // False while the main window, asked to show maximised or full screen,
    // has not been given that size yet (the window manager does it after
    // the window is first shown).
    bool WindowAtShownSize() const;
};
