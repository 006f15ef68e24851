// Serves the marking manager with the drawing library's shapes: flattened
// outlines with their pens and texts, hatch fills, pens stored into document
// files, the key input of texts that take typed text, the check of the
// texts that take lines of a text file or database rows, and the store of
// the texts' next values.
#pragma once

#include <string>
#include <vector>

#include "MarkTypes.h"

class CBaseShape;

// The flattener installed: a shape's outlines with its pen (a control
// element's step), and a text's shown text.
bool FlattenMarkShape(CBaseShape* shape, std::vector<tagMarkPolyline>& paths, std::wstring& text);

// Installs the flattener, the fill, the pen-save, the key-input, the step and
// the text-source and value-store functions into CBaseMarkMgr. Called once at start-up, before the first mark.
void InstallMarkShapeBinding();
