// The document's command handlers: the Edit menu, the align and assist
// toolbars, marking-order sorting, nudges and rotation steps. Each asks the
// editing right (3) and is greyed while it cannot act.
#include <algorithm>

#include "BaseFrame.h"
#include "BaseView.h"
#include "CmdUI.h"
#include "OrvCADDoc.h"
#include "UiTypes.h"

namespace {

enum : UINT {
    kUndo = 57643,
    kRedo = 57644,
    kCut = 57635,
    kCopy = 57634,
    kPaste = 57637,
    kDelete = 32910,
    kSelectAll = 57642,
    kUnselect = 32911,
    kAlignLeft = 32837,
    kAlignCentre = 32843,
    kDistH = 40029,
    kDistV = 40030,
    kMirrorX = 32853,
    kMirrorY = 32854,
    kSortRL = 32949,
    kSortBT = 32952,
    kNudgeUp = 32918,
    kBigRight = 32925,
    kRotAnti = 32931,
    kRotCw = 32933,
    kToCurve = 32912,
    kGroup = 32862,
    kUngroup = 32863,
    kCombine = 32864,
    kUncombine = 32865,
    kFill = 32795,
    kSplitText = 32936,
};

// Align commands in their order on the toolbar and the mode each passes.
int AlignMode(UINT id)
{
    switch (id) {
        case 32837:
            return 0;
        case 32838:
            return 1;
        case 32840:
            return 2;
        case 32841:
            return 3;
        case 32842:
            return 4;
        case 32839:
            return 5;
        case 32843:
            return 6;
        default:
            return -1;
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(COrvCADDoc, CBaseDoc)
ON_COMMAND_RANGE(kCopy, kCopy, OnEditCmd)
ON_COMMAND_RANGE(kCut, kCut, OnEditCmd)
ON_COMMAND_RANGE(kPaste, kPaste, OnEditCmd)
ON_COMMAND_RANGE(kSelectAll, kRedo, OnEditCmd)
ON_COMMAND_RANGE(kDelete, kUnselect, OnEditCmd)
ON_COMMAND_RANGE(kAlignLeft, kAlignCentre, OnEditCmd)
ON_COMMAND_RANGE(kDistH, kDistV, OnEditCmd)
ON_COMMAND_RANGE(kMirrorX, kMirrorY, OnEditCmd)
ON_COMMAND_RANGE(kSortRL, kSortBT, OnEditCmd)
ON_COMMAND_RANGE(kNudgeUp, kBigRight, OnEditCmd)
ON_COMMAND_RANGE(kRotAnti, kRotAnti, OnEditCmd)
ON_COMMAND_RANGE(kRotCw, kRotCw, OnEditCmd)
ON_COMMAND_RANGE(kToCurve, kToCurve, OnEditCmd)
ON_COMMAND_RANGE(kGroup, kUncombine, OnEditCmd)
ON_COMMAND_RANGE(kFill, kFill, OnEditCmd)
ON_COMMAND_RANGE(kSplitText, kSplitText, OnEditCmd)
ON_UPDATE_COMMAND_UI_RANGE(kCopy, kCopy, OnUpdateEditCmd)
ON_UPDATE_COMMAND_UI_RANGE(kCut, kCut, OnUpdateEditCmd)
ON_UPDATE_COMMAND_UI_RANGE(kPaste, kPaste, OnUpdateEditCmd)
ON_UPDATE_COMMAND_UI_RANGE(kSelectAll, kRedo, OnUpdateEditCmd)
ON_UPDATE_COMMAND_UI_RANGE(kDelete, kUnselect, OnUpdateEditCmd)
ON_UPDATE_COMMAND_UI_RANGE(kAlignLeft, kAlignCentre, OnUpdateEditCmd)
ON_UPDATE_COMMAND_UI_RANGE(kDistH, kDistV, OnUpdateEditCmd)
ON_UPDATE_COMMAND_UI_RANGE(kMirrorX, kMirrorY, OnUpdateEditCmd)
ON_UPDATE_COMMAND_UI_RANGE(kSortRL, kSortBT, OnUpdateEditCmd)
ON_UPDATE_COMMAND_UI_RANGE(kToCurve, kToCurve, OnUpdateEditCmd)
ON_UPDATE_COMMAND_UI_RANGE(kGroup, kUncombine, OnUpdateEditCmd)
ON_UPDATE_COMMAND_UI_RANGE(kFill, kFill, OnUpdateEditCmd)
ON_UPDATE_COMMAND_UI_RANGE(kSplitText, kSplitText, OnUpdateEditCmd)
END_MESSAGE_MAP()

void COrvCADDoc::OnEditCmd(UINT nID)
{
    // Every edit asks the same right; selection and copy only read.
    const bool reads = nID == kCopy || nID == kSelectAll || nID == kUnselect;
    if (!reads && !HasRight(3))
        return;
    if (const int mode = AlignMode(nID); mode >= 0) {
        AlignSelection(mode);
        return;
    }
    tagPOINTF c;
    switch (nID) {
        case kUndo:
            OnEditUndo();
            break;
        case kRedo:
            OnEditRedo();
            break;
        case kCopy:
            CopyToClipboard();
            break;
        case kCut:
            CopyToClipboard();
            DeleteSelected();
            break;
        case kPaste:
            PasteFromClipboard();
            break;
        case kDelete: {
            // With the node-edit tool, Delete takes the selected nodes.
            for (CView* v : GetViews())
                if (auto* bv = dynamic_cast<CBaseView*>(v); bv && bv->m_nViewMode == 2) {
                    bv->OnCmdMsg(40101, CN_COMMAND, nullptr, nullptr);
                    return;
                }
            DeleteSelected();
            break;
        }
        case kToCurve:
            ConvertToCurve();
            break;
        case kGroup:
            GroupSelectedShapes();
            break;
        case kUngroup:
            UnGroupShape(false);
            break;
        case kCombine:
            CombineSelection();
            break;
        case kUncombine:
            UncombineSelection();
            break;
        case kFill:
            ShowFillDialog(0);
            break;
        case kSplitText:
            SplitText();
            break;
        case kSelectAll:
            SelectAll();
            break;
        case kUnselect:
            DeselectAll();
            break;
        case kDistH:
        case kDistV:
            DistributeSelection(nID == kDistH ? 7 : 8);
            break;
        case kMirrorX:
        case kMirrorY:
            GetSelectionCenter(c);
            MirrorSelection(c, nID == kMirrorX ? 1u : 2u, false, true);
            break;
        case 32949:
            SortSelectionByDirection(-1, -0.4);
            break;
        case 32950:
            SortSelectionByDirection(1, 0.4);
            break;
        case 32951:
            SortSelectionByDirection(0.4, 1);
            break;
        case 32952:
            SortSelectionByDirection(-0.4, -1);
            break;
        case 32918:
            NudgeSelection(3);
            break;
        case 32919:
            NudgeSelection(2);
            break;
        case 32920:
            NudgeSelection(0);
            break;
        case 32921:
            NudgeSelection(1);
            break;
        case 32922:
            NudgeSelection(3, true);
            break;
        case 32923:
            NudgeSelection(2, true);
            break;
        case 32924:
            NudgeSelection(0, true);
            break;
        case 32925:
            NudgeSelection(1, true);
            break;
        case kRotAnti:
            RotateStep(false);
            break;
        case kRotCw:
            RotateStep(true);
            break;
        default:
            break;
    }
}

void COrvCADDoc::OnUpdateEditCmd(CCmdUI* pCmdUI)
{
    const UINT id = pCmdUI->m_nID;
    const bool edit = HasRight(3);
    bool on = false;
    switch (id) {
        case kUndo:
            on = edit && IsAbleToUndo();
            break;
        case kRedo:
            on = edit && IsAbleToRedo();
            break;
        case kCopy:
            on = !GetSelShapeArray().empty();
            break;
        case kPaste:
            on = edit && !Clipboard().empty();
            break;
        case kSelectAll:
            on = HasShapes();
            break;
        case kUnselect:
            on = !GetSelShapeArray().empty();
            break;
        case kDistH:
        case kDistV:
            on = edit && HasSelection(3, false);
            break;
        case kSortRL:
        case 32950:
        case 32951:
        case kSortBT:
            on = edit && HasSelection(2, true);
            break;
        case kGroup:
        case kCombine:
            on = edit && HasSelection(2, false);
            break;
        case kUngroup:
        case kUncombine: {
            const std::vector<CBaseShape*> sel = GetSelShapeArray();
            const int kind = sel.empty() ? 0 : sel.front()->GetShapeKind();
            on = edit && HasSelection(1, false) &&
                 (id == kUngroup ? kind == CAD_SHAPE_GROUP || kind == CAD_SHAPE_FILLED : kind == CAD_SHAPE_COMBINE);
            break;
        }
        case kSplitText: {
            const std::vector<CBaseShape*> sel = GetSelShapeArray();
            on = edit && std::any_of(sel.begin(), sel.end(), [](CBaseShape* s) {
                     return !s->IsLocked() && s->GetShapeKind() == CAD_SHAPE_TEXT;
                 });
            break;
        }
        case kFill: {
            // A single filled shape opens with its own hatch, to change or delete.
            on = edit && FillEnableCount(nullptr) > 0;
            break;
        }
        default:
            on = edit && HasSelection(1, false);
            break;  // cut, delete, align, mirror, convert to curves
    }
    pCmdUI->Enable(on);
}
