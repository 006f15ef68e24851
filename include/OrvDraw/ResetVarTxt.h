// Variable-text values kept between runs ("config/VarCurValue.dat" in the
// program folder): the current value of each part that has one (serial, VIN
// serial, file line, database row), by drawing file, text GUID and part
// index, with the part's type. A drawing opened again continues its serials
// from there even when it was closed unsaved after marking, so no serial
// number is marked twice. Copies of a drawing file hold the same GUIDs: the
// drawing's path keeps their counters apart.
#pragma once

#include <mutex>
#include <vector>

#include "String.h"

class CBaseShape;

// Why the store could not take the values.
#define VARSTORE_OK 0
#define VARSTORE_FULL 1        // no room on its file system (or the file size limit)
#define VARSTORE_UNWRITABLE 2  // its folder or file cannot be written (read-only, no rights)
#define VARSTORE_UNREADABLE 3  // the store is there but cannot be read (no regular file, too large)

// The variable texts of one drawing: the path of its file (empty for one
// never saved, whose values nothing could restore) and its shapes.
struct tagVarTextDrawing {
    CString strPath;
    std::vector<CBaseShape*> vecShapes;
};

class CResetVarTxt {
public:
    static CResetVarTxt* Instance();
    // Stores the current part values of the variable texts among the
    // drawings' shapes (group members too); other entries stay. False when
    // the store cannot be read or written whole: the old store stays, the run
    // log says why, and reason (VARSTORE_*) too.
    bool SaveVarCurValue(const std::vector<tagVarTextDrawing>& drawings, int* reason = nullptr);
    bool SaveVarCurValue(const std::vector<CBaseShape*>& shapes, const CString& drawing, int* reason = nullptr);
    // The same for the values the texts take at their next step, the texts
    // left as they are: a mark stores them before it starts, so that no
    // restart can bring back a value it marked.
    bool SaveNextValues(const std::vector<tagVarTextDrawing>& drawings, int* reason = nullptr);
    // Puts the drawing's stored values back into the matching parts (same
    // index and type) of the texts among shapes and lays them out again;
    // returns how many texts changed. Values a store of an older version
    // kept by GUID alone go to the first drawing that asks for them, which
    // keeps them from then on.
    int RestoreVarCurValue(const std::vector<CBaseShape*>& shapes, const CString& drawing);
    // Shapes of this kind may be or hold variable texts (the rest are passed over).
    static bool MayHoldVarText(int kind);
    // Number of texts stored by the last call.
    int GetSavedCount() const
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_nSaved;
    }
    // The store file; empty = the program folder's.
    void SetStorePath(const CString& path);
    CString StorePath() const;

private:
    bool Save(const std::vector<tagVarTextDrawing>& drawings, bool next, int* reason);
    mutable std::mutex m_mtx;
    CString m_strPath;
    int m_nSaved = 0;
};
