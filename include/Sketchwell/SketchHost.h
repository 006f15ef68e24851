// CSketchHost: what a drawing tool needs of its view and document. The view
// implements it; tools never reach the document any other way.
#pragma once

#include <QPainterPath>
#include <memory>
#include <vector>

#include "BaseShape.h"

class CUND_Base;

class CSketchHost {
public:
    virtual ~CSketchHost() = default;
    // The rubber band of a running tool in drawing units; null ends it.
    virtual void ShowRubberBand(const QPainterPath* path) = 0;
    // Hands a finished shape to the document as one undo step and selects it.
    virtual void AddDrawnShape(std::unique_ptr<CBaseShape> shape) = 0;
    // Puts replacement where original stands, as one undo step.
    virtual void ReplaceShape(CBaseShape* original, std::unique_ptr<CBaseShape> replacement) = 0;
    // The document's selected shapes (references).
    virtual std::vector<CBaseShape*> GetSelectedShapes() const = 0;
    // Drawing units per device pixel at the view's zoom.
    virtual double GetPixelSize() const = 0;
    // The tool ended by itself (one-shot tools, a cancelling right click):
    // the view returns to the pick tool.
    virtual void ToolFinished() = 0;
    // The document's shapes in marking order (references).
    virtual std::vector<CBaseShape*> GetDocumentShapes() const { return {}; }
    // pieces (none: original goes) take original's place in the list; one
    // list record (undo restores original).
    virtual void ReplaceShapeByPieces(CBaseShape* original, std::vector<std::unique_ptr<CBaseShape>> pieces)
    {
        (void)original;
        (void)pieces;
    }
    // Marking order of the selection (the sort tool): lead's shapes become
    // the first of the selected, unlocked, real shapes, in lead's order, the
    // rest follow in their old order; they keep their places in the list. A
    // step returned earlier that is still the newest undo step takes the
    // change in; the step's id, 0 when nothing changed.
    virtual unsigned SetMarkOrder(const std::vector<CBaseShape*>& lead, unsigned nJoinStep)
    {
        (void)lead;
        (void)nJoinStep;
        return 0;
    }
};
