// Variable texts that take lines of a text file or database rows, readied
// before a real mark: a text whose source gave it no value is not marked.
#pragma once

#include <vector>

#include "MarkTypes.h"

// Every variable text among the documents' visible shapes (group members
// too) with a file or database part that has not made its text since it was
// read, or found no line or row the last time, is laid out again (a drawing
// opened from its file, or rows added to the source since, are taken). False
// at the first text with a part that still has none: out names the drawing,
// the text and the source. laidOut: a text was laid out again. UI thread.
bool ReadyTextSources(const std::vector<tagDocShape>& docs, tagFieldRefusal& out, bool& laidOut);
