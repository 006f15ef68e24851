// The vector-file readers, one row each: the final extensions a reader takes,
// the language key of its label in file dialogs and the function that reads
// the file. Import, the dynamic-file re-read, the file dialogs and their
// preview, files dropped on the main window and the remote server all choose
// here, so a new format is a reader and a row.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Gdiplus.h"
#include "ShapePoint.h"
#include "String.h"
#include "VectorLimits.h"

class CGroupShape;

struct tagVectorReadOptions {
    bool bDxfInch = false;  // DXF coordinates are inches
    tagPOINTF ptOrigin{};   // the fixed point of a reader's rescaling (Illustrator points to millimetres)
    // Once read, the drawing's middle is moved to the origin, as an import
    // placing it at the centre would (not by readers that place as read):
    // a read ahead does that too on its own thread.
    bool bCenter = false;

    bool operator==(const tagVectorReadOptions& o) const
    {
        return bDxfInch == o.bDxfInch && ptOrigin.x == o.ptOrigin.x && ptOrigin.y == o.ptOrigin.y &&
               bCenter == o.bCenter;
    }
};

// A new group (the caller owns it) with the file's figures in millimetres,
// y up; null when the file cannot be read or holds nothing
// (GetVectorReadError says why).
using VectorReadFn = CGroupShape* (*)(const CString& path, const tagVectorReadOptions& options);

struct tagVectorReader {
    std::vector<std::wstring> vecExts;  // final extensions in lower case, with the dot
    std::wstring strNameKey;            // language key of its label in file dialogs
    VectorReadFn pfnRead = nullptr;
    // Placed where its coordinates say, without the work-area check.
    bool bPlaceAsRead = false;
};

// Every reader, in the order the file dialogs list them.
const std::vector<tagVectorReader>& GetVectorReaders();
// The reader of the path's final extension (case ignored); null when none.
const tagVectorReader* FindVectorReader(const CString& path);
// Adds a reader after the others (at start-up, before files are read);
// false when it has no extension or function, or an extension is taken.
bool AddVectorReader(tagVectorReader reader);
// Takes out the reader of ext again; false when none has it.
bool RemoveVectorReader(const std::wstring& ext);
// The file read by its extension, asking nothing (for marks and hosts, where
// no one may be there to answer): a new group owned by the caller, with at
// least one shape; null otherwise.
CGroupShape* LoadVectorFileCore(const CString& path, const tagVectorReadOptions& options = {});
// The file read by reader, or the shapes a read ahead offers for it on this
// thread (see CVectorReadAhead): what every read of a vector file calls.
CGroupShape* ReadVectorFileBy(const tagVectorReader& reader, const CString& path, const tagVectorReadOptions& options);

// A file read on one thread for reads made later on another: the remote
// server reads the files hosts name on a worker while it goes on serving,
// then runs their requests on the UI thread with what was read. Read runs
// on the worker; a CScope on the thread of the later reads offers them the
// result, failure included.
class CVectorReadAhead {
public:
    CVectorReadAhead(const CString& path, const tagVectorReadOptions& options);
    ~CVectorReadAhead();
    CVectorReadAhead(const CVectorReadAhead&) = delete;
    CVectorReadAhead& operator=(const CVectorReadAhead&) = delete;

    // Reads the file as LoadVectorFileCore does, on the calling thread; a
    // stop set meanwhile ends it early as failed.
    void Read(const std::atomic<bool>* stop = nullptr);
    const CString& GetPath() const { return m_strPath; }
    const tagVectorReadOptions& GetOptions() const { return m_options; }
    // After Read: whether it made shapes, else why not (the bound it passed,
    // what the operator is told).
    bool Succeeded() const { return m_bSucceeded; }
    const CString& GetError() const { return m_strError; }
    VECTOR_READ_BOUND GetBound() const { return m_nBound; }
    const tagVectorReadWhy& GetWhy() const { return m_why; }

    // While it lives, reads of the path with the same options on this thread
    // take the shapes read: the last of nTakes the group itself, the others
    // copies. Scopes nest; the innermost that fits is taken.
    class CScope {
    public:
        explicit CScope(CVectorReadAhead& read, int nTakes = 1);
        ~CScope();
        CScope(const CScope&) = delete;
        CScope& operator=(const CScope&) = delete;

    private:
        friend class CVectorReadAhead;
        CVectorReadAhead& m_read;
        int m_nTakes;
        CScope* m_pOuter;
    };
    // The read a scope on this thread offers for path and options; null when none.
    static const CVectorReadAhead* Find(const CString& path, const tagVectorReadOptions& options);

private:
    friend CGroupShape* ReadVectorFileBy(const tagVectorReader&, const CString&, const tagVectorReadOptions&);
    // The shapes for one read on this thread (null after a failed read, or
    // once taken); the reason set as the read set it.
    static bool Take(const CString& path, const tagVectorReadOptions& options, CGroupShape*& group);

    CString m_strPath;
    tagVectorReadOptions m_options;
    std::unique_ptr<CGroupShape> m_pGroup;
    bool m_bSucceeded = false;
    CString m_strError;
    VECTOR_READ_BOUND m_nBound = VECTOR_BOUND_NONE;
    tagVectorReadWhy m_why;
    bool m_bBounds = false;  // the reader bounded its shapes as it made them: m_rcBounds
    Gdiplus::RectF m_rcBounds;
};
// The rectangle group's members had when the last read on this thread made
// them (its GetRectangle then), for a reader that bounds its shapes as it
// makes them; false when unknown. Forgotten once asked.
bool TakeVectorReadBounds(const CGroupShape* group, Gdiplus::RectF& r);
// Moves group so that the middle of bounds, its rectangle, lies on the
// origin; its rectangle there when the move found it (a plain group is moved
// and bounded in one pass over its shapes).
std::optional<Gdiplus::RectF> CenterVectorDrawing(CGroupShape* group, const Gdiplus::RectF& bounds);
// "*.dxf;*.ai" for one reader, or for every reader with no argument.
CString GetVectorFilePatterns(const tagVectorReader* reader = nullptr);
// The final extension in lower case with its dot ("" when none).
CString GetFileExtLower(const CString& path);
