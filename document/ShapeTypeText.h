// A shape's kind as the user reads it: the language table's name of its
// type, or the type's own name when the table has none.
#pragma once

#include "String.h"

class CBaseShape;

CString ShapeTypeText(const CBaseShape* shape);
// The name a shape goes by: its caption, or its kind when it has none.
CString ShapeDisplayName(const CBaseShape* shape);
