// Base of the marking manager: the shared configuration files, the system
// parameters, the closing flag and the hooks through which the drawing
// library serves the manager.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MarkTypes.h"
#include "String.h"
#include "WinTypes.h"
#include "ZdcPar.h"

class CIniFile;
class CParaMgr;
class IMarkHost;
struct FILLED_PARS;

// Flattens one shape into paths (mm, y up, pen per path); text shapes also
// give their text. False when the shape gives nothing to mark.
typedef std::function<bool(CBaseShape* shape, std::vector<tagMarkPolyline>& paths, std::wstring& text)> MarkFlattenFn;
// A shape's name as operators and hosts know it (empty: none).
typedef std::function<CString(const CBaseShape* shape)> MarkShapeNameFn;
// Whether the marking order set the shape's reverse flag.
typedef std::function<bool(const CBaseShape* shape)> MarkShapeReversedFn;
// Fills the shapes of ioShapes with par; afterwards ioShapes' first element
// is the filled shape. Shapes handed over are owned by the drawing side.
typedef std::function<bool(const FILLED_PARS& par, std::vector<CBaseShape*>& ioShapes, std::vector<CBaseShape*>& shapes,
                           const CString& name)>
    MarkFillFn;
// Stores pen N of the document file at path.
typedef std::function<bool(const CString& path, int n, unsigned int c, float s, float p, float f, int w)> MarkPenSaveFn;
// Key input before a real mark: the first tells whether a text among the
// documents' shapes takes typed text (any thread); the second asks the
// documents for it and puts it in (UI thread). False: no text, no job.
typedef std::function<bool(const std::vector<tagDocShape>& docs)> MarkKeyInputFn;
// After a real mark went to its card: the variable texts of docs move on to
// their next values, so the next mark writes the next serial number. True
// when a text stepped.
typedef std::function<bool(const std::vector<tagDocShape>& docs)> MarkStepFn;
// Whether a real mark of docs would step a text, so that the next mark
// writes something else (the thread that owns the documents).
typedef std::function<bool(const std::vector<tagDocShape>& docs)> MarkVariesFn;
// Before a real mark (bForMark): readies the variable texts among the
// documents' shapes that take lines of a text file or database rows, and
// gives false (out naming the drawing, the text and its source) when one has
// no value to mark, as its source ran out or cannot be read; laidOut is set
// when a text was laid out again. Without bForMark the texts are readied to
// be shown, and those a refused mark left to be read again before the next
// mark stay so. Runs on the UI thread.
typedef std::function<bool(const std::vector<tagDocShape>& docs, bool bForMark, tagFieldRefusal& out, bool& laidOut)>
    MarkTextSourceFn;
// After a refused mark: the variable texts of docs that take lines of a
// text file or database rows read them again before they are next marked,
// so that a source mended meanwhile is taken. Runs on the UI thread.
typedef std::function<void(const std::vector<tagDocShape>& docs)> MarkTextForgetFn;
// The text a text shape shows, which its next mark writes; false for a
// shape that is no text. On the thread that owns the documents.
typedef std::function<bool(const CBaseShape* shape, std::wstring& text)> MarkShownTextFn;
// Right before a real mark starts: stores the values the variable texts of
// docs take after it, so that no restart brings back a value it marks; false
// (out saying why, kind MARK_REFUSAL_VALUE_STORE) when they cannot be stored.
// Runs on the UI thread.
typedef std::function<bool(const std::vector<tagDocShape>& docs, tagFieldRefusal& out)> MarkValueStoreFn;
// Copies of documents' shapes, for a job built on another thread than the
// documents' own: docs as given with copies in place of their shapes, which
// pOwner owns.
struct tagDocsCopy {
    std::vector<tagDocShape> docs;
    std::shared_ptr<void> pOwner;
};
// Copies the shapes of docs (on the documents' thread); false when it made none.
typedef std::function<bool(const std::vector<tagDocShape>& docs, tagDocsCopy& out)> MarkCopyFn;
// Asked before a real mark starts on a card (any thread): false refuses it.
typedef std::function<bool(const CString& devId)> MarkGateFn;
// Takes the cards' bound shape lists again from the open documents (UI
// thread), reading dynamic files again when bReread; false when they could
// not be taken (the lists are then empty).
typedef std::function<bool(bool bReread)> BoundShapesFn;

class CBaseMarkMgr {
public:
    CBaseMarkMgr();
    virtual ~CBaseMarkMgr();

    // The one configuration object of a file, path relative to the program
    // folder ("\" taken as "/"); made on first use, kept until the process ends.
    static CIniFile& InstanceOfIni(const CString& path, int reserved1 = 0, int reserved2 = 0);

    // The system-parameter manager (not owned).
    void SetParam(CParaMgr* para) { m_pParaMgr = para; }
    CParaMgr* GetParam() const { return m_pParaMgr; }

    static void SetShapeFlattener(MarkFlattenFn fn);
    static void SetShapeNameFunction(MarkShapeNameFn fn);
    static void SetShapeReversedFunction(MarkShapeReversedFn fn);
    static void SetFillFunction(MarkFillFn fn);
    static void SetPenSaveFunction(MarkPenSaveFn fn);
    static void SetKeyInputFunctions(MarkKeyInputFn has, MarkKeyInputFn run);
    static void SetMarkStepFunction(MarkStepFn fn);
    static void SetMarkVariesFunction(MarkVariesFn fn);
    static void SetTextSourceCheck(MarkTextSourceFn fn);
    static void SetTextSourceForget(MarkTextForgetFn fn);
    static void SetShownTextFunction(MarkShownTextFn fn);
    static void SetValueStoreFunction(MarkValueStoreFn fn);
    static void SetShapeCopier(MarkCopyFn fn);
    // The program's safety check before every real mark of this manager
    // (door, stop inputs); set before the first mark. Empty: no check.
    void SetMarkGate(MarkGateFn fn);
    // Where jobs of the bound documents take their shapes from. A shape
    // list kept since the mark was asked for may name shapes an edit has
    // freed since: with a source, a job is copied from lists taken in the
    // same step on the UI thread. Empty: the lists are used as they stand.
    void SetBoundShapesSource(BoundShapesFn fn);
    // The main frame the marking dialogs ask (not owned; null: none).
    void SetHost(IMarkHost* host) { m_pHost = host; }
    IMarkHost* GetHost() const { return m_pHost; }

    // Set by the frame when it closes: no new marks are started.
    std::atomic<BYTE> m_byClosing{0};
    // The parameter set of the current card (or the first set); not owned.
    std::atomic<tagZdcPar*> m_pCurZdcPar{nullptr};

protected:
    // Flattens shapes through the installed flattener; false without one.
    static bool Flatten(CBaseShape* shape, std::vector<tagMarkPolyline>& paths, std::wstring& text);
    // The shape's name, or "[n]" for the nth shape of its drawing without one
    // ("#" would end a host's frame).
    static CString ShapeName(const CBaseShape* shape, size_t n);
    // The shape's reverse flag; false without the function.
    static bool IsShapeReversed(const CBaseShape* shape);
    static bool CallFill(const FILLED_PARS& par, std::vector<CBaseShape*>& io, std::vector<CBaseShape*>& shapes,
                         const CString& name);
    static bool CallPenSave(const CString& path, int n, unsigned int c, float s, float p, float f, int w);
    static bool CallMarkStep(const std::vector<tagDocShape>& docs);
    // False without the function; asked on the UI thread, a worker waits for it.
    static bool CallMarkVaries(const std::vector<tagDocShape>& docs);
    // True when no text of docs takes typed text or every such text got it;
    // the asking runs on the UI thread, a worker waits for it. A refusal is
    // logged with the card's id.
    static bool CallKeyInput(const CString& devId, const std::vector<tagDocShape>& docs);
    // True when every variable text of docs has a value from its source
    // (or no check is installed); otherwise out says which has none.
    // laidOut: a text was laid out again.
    static bool CallTextSourceCheck(const std::vector<tagDocShape>& docs, tagFieldRefusal& out, bool& laidOut,
                                    bool bForMark = true);
    // The variable texts of docs read their sources again before their next
    // mark (nothing without the function); the forgetting runs on the UI
    // thread, a worker waits for it.
    static void CallTextSourceForget(const std::vector<tagDocShape>& docs);
    // The shape's shown text through the installed function (the caller is
    // on the documents' thread); false without one or for no text.
    static bool ShownText(const CBaseShape* shape, std::wstring& text);
    // True when the next values of docs' variable texts are stored (or no
    // function is installed); otherwise out says why not.
    static bool CallValueStore(const std::vector<tagDocShape>& docs, tagFieldRefusal& out);
    // Copies docs' shapes through the copier; false without one.
    static bool CopyDocShapes(const std::vector<tagDocShape>& docs, tagDocsCopy& out);
    // How often the marks' variable texts stepped (CallMarkStep): a job
    // copied before a step may hold a value a mark took meanwhile.
    static uint64_t GetTextSteps();

    // True when the gate lets a real mark start on the card.
    bool CallMarkGate(const CString& devId) const;
    // True when the bound lists are fresh (or there is no source).
    bool RefreshBoundShapes(bool bReread) const;

    CParaMgr* m_pParaMgr = nullptr;

private:
    MarkGateFn m_fnMarkGate;
    mutable std::mutex m_mtxShapes;
    BoundShapesFn m_fnBoundShapes;
    std::atomic<IMarkHost*> m_pHost{nullptr};
};
