// The next values of the variable texts a real mark is about to write,
// stored before its card starts: a mark whose values cannot be kept is not
// marked, as a restart would mark them again.
#pragma once

#include <vector>

#include "MarkTypes.h"

// Stores the values the variable texts among the documents' shapes take
// after the mark, keyed by each document's path; false, out naming the store
// and why (kind MARK_REFUSAL_VALUE_STORE), when the store cannot take them.
// Documents without variable texts touch no store. UI thread.
bool StoreNextValues(const std::vector<tagDocShape>& docs, tagFieldRefusal& out);
