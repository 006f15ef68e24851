// The message for a mark refused before it started: its drawing leaves the
// card's marking field (the card, the field and the drawing's extent, or the
// shape holding a point with no finite position, which no extent can), or a
// variable text has no line or row from its source (the card, the text, the
// drawing and the source).
#pragma once

#include "MarkTypes.h"
#include "String.h"

CString FieldRefusalText(const CString& devId, const tagFieldRefusal& refusal);
