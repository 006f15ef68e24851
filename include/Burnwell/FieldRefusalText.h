// The message for a mark refused because its drawing leaves the card's
// marking field: the card, the field and the drawing's extent.
#pragma once

#include "MarkTypes.h"
#include "String.h"

CString FieldRefusalText(const CString& devId, const tagFieldRefusal& refusal);
