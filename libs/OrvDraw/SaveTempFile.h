// The temporary file a document save writes beside its target before it
// renames it over the old file.
#pragma once

#include <string>

// Makes "<target>.saving-XXXXXX" and returns its descriptor (locked for as
// long as it is open), or -1 with errno set. Temporary files of earlier saves
// of the same target that no running save holds (a save killed midway) are
// removed first.
int CreateSaveTempFile(const std::string& target, std::string& tmpPath);

// Puts the folder's new entry for target on disk after the rename: without
// it a power cut soon after a save can bring the old file back.
void SyncSaveFolder(const std::string& target);
