// The files of an image-library entry as they are written: only a plain file
// (or nothing) under the entry's name is replaced, never a link or anything
// else planted in the library's folder.
#pragma once

#include <string>

#include "String.h"

namespace kvt::imglib {

// True when path names nothing, or a regular file that is no link.
bool IsPlainFileOrMissing(const CString& path);
// Writes bytes whole, by a new file in the same folder renamed over path;
// false (nothing changed) when path is a link or no regular file, or the
// write fails.
bool WriteEntryFile(const CString& path, const std::string& bytes);

}  // namespace kvt::imglib
