// Variable texts that take lines of a text file or database rows, readied
// before a real mark: a text whose source gave it no value is not marked.
#pragma once

#include <vector>

#include "MarkTypes.h"

// Every variable text among the documents' visible shapes (group members
// too) with a file or database part that has not made its text since it was
// read, found no line or row the last time, or whose mark was refused since
// (before a mark, bForMark, only), is laid out again (a drawing opened from
// its file, rows added to the source since, or a line mended after a refusal
// are taken). False at the first text with a part that still has none: out
// names the drawing, the text and the source. laidOut: a text was laid out
// again. UI thread.
bool ReadyTextSources(const std::vector<tagDocShape>& docs, bool bForMark, tagFieldRefusal& out, bool& laidOut);

// After a refused mark: every variable text among the documents' shapes
// (group members too) with a file or database part reads its source again
// when it is next readied for a mark, so that a line or row mended since is
// marked, not the value the refused mark held. UI thread.
void ForgetTextSources(const std::vector<tagDocShape>& docs);
