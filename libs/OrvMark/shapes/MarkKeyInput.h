// Key input before a mark: texts with a key-input part take the text the
// operator types, asked through the document that holds them.
#pragma once

#include <vector>

#include "MarkTypes.h"

// True when a text among the documents' shapes (group members too) has a
// key-input part.
bool HasKeyInputTexts(const std::vector<tagDocShape>& docs);
// Asks each such part's document (found among the open documents by path,
// else by holding the shape) for its text, in document, shape and part
// order; each text is laid out again with what was typed. False at the
// first part that gets no text, or whose document is not open, and when a
// shape of the lists is no longer held by an open document once the prompts
// closed (they pump the UI: edits and closes run meanwhile). UI thread.
bool RunKeyInputTexts(const std::vector<tagDocShape>& docs);
