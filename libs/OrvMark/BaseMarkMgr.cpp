/*
 * Connects the marking code with functions installed from outside, so it can flatten shapes, fill,
 * save pens or ask for input without knowing who does it. A setter stores the function, and the
 * matching call takes a copy and runs it, or falls back to a fixed answer when none is set. The
 * hooks in the namespace below are shared by the whole process, while the mark gate and the bound
 * shapes source belong to one manager. Calls that work on the texts of open documents are sent to
 * the UI thread. InstanceOfIni shares settings files across the process in the same spirit.
 */
#include "BaseMarkMgr.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "IniFile.h"
#include "Logger.h"
#include "ModuleFolder.h"
#include "UiThread.h"

namespace {
// Guards the hooks below; the step counter is atomic and does without it.
std::mutex g_hookMutex;
MarkFlattenFn g_flatten;
MarkShapeNameFn g_shapeName;
MarkShapeReversedFn g_shapeReversed;
MarkFillFn g_fill;
MarkPenSaveFn g_penSave;
MarkKeyInputFn g_keyInputHas;
MarkKeyInputFn g_keyInputRun;
MarkStepFn g_markStep;
MarkVariesFn g_markVaries;
MarkTextSourceFn g_textSource;
MarkTextForgetFn g_textForget;
MarkShownTextFn g_shownText;
MarkValueStoreFn g_valueStore;
MarkCopyFn g_copy;
std::atomic<uint64_t> g_nTextSteps{0};

// Returns a copy so that the lock is released before the hook runs. A hook may therefore call back
// into this class without a deadlock, but one that was just replaced may still be running.
template <typename Fn>
Fn GetHook(const Fn& hook)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    return hook;
}
}  // namespace

CBaseMarkMgr::CBaseMarkMgr() = default;
CBaseMarkMgr::~CBaseMarkMgr() = default;

CIniFile& CBaseMarkMgr::InstanceOfIni(const CString& path, int, int)
{
    // Kept to the end of the process; destroyed at exit, which saves what changed.
    static std::mutex s_mutex;
    static std::map<std::wstring, std::unique_ptr<CIniFile>> s_files;
    CString rel = path;
    // Backslashes and leading slashes are evened out first, so two spellings of one path share an
    // object. Letter case still makes a difference.
    rel.Replace(L'\\', L'/');
    while (rel.GetLength() > 0 && rel[0] == L'/')
        rel = rel.Mid(1);
    // Keyed by full path, so a changed program folder gets its own objects.
    const std::wstring key = (CoreProgramFolder() + rel).GetString();
    std::lock_guard<std::mutex> lock(s_mutex);
    // Lookup and creation happen under one lock, so two threads cannot make two objects for one
    // file. Entries are not removed, which keeps the returned reference valid.
    std::unique_ptr<CIniFile>& file = s_files[key];
    if (!file)
        file = std::make_unique<CIniFile>(rel);
    return *file;
}

// Replaces the earlier function; an empty one removes it, and ShapeName goes back to numbers. The
// other setters work alike.
void CBaseMarkMgr::SetShapeNameFunction(MarkShapeNameFn fn)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_shapeName = std::move(fn);
}

CString CBaseMarkMgr::ShapeName(const CBaseShape* shape, size_t n)
{
    MarkShapeNameFn fn = GetHook(g_shapeName);
    CString name = fn && shape ? fn(shape) : CString();
    // Also used when the function returns an empty name: n = 3 gives "[3]".
    if (name.IsEmpty())
        name.Format(L"[%d]", int(n));
    return name;
}

void CBaseMarkMgr::SetShapeReversedFunction(MarkShapeReversedFn fn)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_shapeReversed = std::move(fn);
}

bool CBaseMarkMgr::IsShapeReversed(const CBaseShape* shape)
{
    MarkShapeReversedFn fn = GetHook(g_shapeReversed);
    // Without a function or a shape the answer is "not reversed".
    return fn && shape && fn(shape);
}

void CBaseMarkMgr::SetShapeFlattener(MarkFlattenFn fn)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_flatten = std::move(fn);
}

void CBaseMarkMgr::SetFillFunction(MarkFillFn fn)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_fill = std::move(fn);
}

void CBaseMarkMgr::SetPenSaveFunction(MarkPenSaveFn fn)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_penSave = std::move(fn);
}

// CallKeyInput needs both functions; if either is empty, it asks nothing and lets the mark go on.
void CBaseMarkMgr::SetKeyInputFunctions(MarkKeyInputFn has, MarkKeyInputFn run)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_keyInputHas = std::move(has);
    g_keyInputRun = std::move(run);
}

void CBaseMarkMgr::SetMarkGate(MarkGateFn fn)
{
    m_fnMarkGate = std::move(fn);
}

bool CBaseMarkMgr::CallMarkGate(const CString& devId) const
{
    // No gate means every device may mark.
    return !m_fnMarkGate || m_fnMarkGate(devId);
}

void CBaseMarkMgr::SetBoundShapesSource(BoundShapesFn fn)
{
    std::lock_guard<std::mutex> lock(m_mtxShapes);
    m_fnBoundShapes = std::move(fn);
}

bool CBaseMarkMgr::RefreshBoundShapes(bool bReread) const
{
    BoundShapesFn fn;
    {
        std::lock_guard<std::mutex> lock(m_mtxShapes);
        // Copied under the lock and called outside it, so the source may take m_mtxShapes itself.
        fn = m_fnBoundShapes;
    }
    // Having no source is not an error, there is just nothing to refresh.
    return !fn || fn(bReread);
}

bool CBaseMarkMgr::Flatten(CBaseShape* shape, std::vector<tagMarkPolyline>& paths, std::wstring& text)
{
    MarkFlattenFn fn = GetHook(g_flatten);
    // Here a missing function is a failure, as no paths can be had without it.
    return shape && fn && fn(shape, paths, text);
}

bool CBaseMarkMgr::CallFill(const FILLED_PARS& par, std::vector<CBaseShape*>& io, std::vector<CBaseShape*>& shapes,
                            const CString& name)
{
    MarkFillFn fn = GetHook(g_fill);
    return fn && fn(par, io, shapes, name);
}

bool CBaseMarkMgr::CallPenSave(const CString& path, int n, unsigned int c, float s, float p, float f, int w)
{
    MarkPenSaveFn fn = GetHook(g_penSave);
    return fn && fn(path, n, c, s, p, f, w);
}

void CBaseMarkMgr::SetMarkStepFunction(MarkStepFn fn)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_markStep = std::move(fn);
}

bool CBaseMarkMgr::CallMarkStep(const std::vector<tagDocShape>& docs)
{
    MarkStepFn fn = GetHook(g_markStep);
    const bool stepped = fn && fn(docs);
    // Counts only steps that succeeded, so two readings of GetTextSteps differ when the texts have
    // moved on in between.
    if (stepped)
        ++g_nTextSteps;
    return stepped;
}

uint64_t CBaseMarkMgr::GetTextSteps()
{
    return g_nTextSteps.load();
}

void CBaseMarkMgr::SetShapeCopier(MarkCopyFn fn)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_copy = std::move(fn);
}

// Returns false without a copier and then leaves out untouched.
bool CBaseMarkMgr::CopyDocShapes(const std::vector<tagDocShape>& docs, tagDocsCopy& out)
{
    MarkCopyFn fn = GetHook(g_copy);
    return fn && fn(docs, out);
}

void CBaseMarkMgr::SetMarkVariesFunction(MarkVariesFn fn)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_markVaries = std::move(fn);
}

bool CBaseMarkMgr::CallMarkVaries(const std::vector<tagDocShape>& docs)
{
    MarkVariesFn fn = GetHook(g_markVaries);
    bool varies = false;
    // RunOnUiThread returns false when it could not run the check, which is then done on the
    // calling thread. The result is read right afterwards, so the call has to wait for the
    // function to finish.
    if (fn && !kvt::RunOnUiThread([&] { varies = fn(docs); }))
        varies = fn(docs);
    return varies;
}

void CBaseMarkMgr::SetTextSourceCheck(MarkTextSourceFn fn)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_textSource = std::move(fn);
}

bool CBaseMarkMgr::CallTextSourceCheck(const std::vector<tagDocShape>& docs, tagFieldRefusal& out, bool& laidOut,
                                       bool bForMark)
{
    // Reset first, so the caller gets a defined value even when no check is installed.
    laidOut = false;
    MarkTextSourceFn fn = GetHook(g_textSource);
    // No check means no objection, so the mark may go on.
    if (!fn)
        return true;
    bool ok = true;
    // The texts belong to the documents on the UI thread; without one
    // nothing else touches them.
    const auto check = [&] { ok = fn(docs, bForMark, out, laidOut); };
    if (!kvt::RunOnUiThread(check))
        check();
    return ok;
}

void CBaseMarkMgr::SetTextSourceForget(MarkTextForgetFn fn)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_textForget = std::move(fn);
}

void CBaseMarkMgr::CallTextSourceForget(const std::vector<tagDocShape>& docs)
{
    MarkTextForgetFn fn = GetHook(g_textForget);
    // An empty list would only cost a trip to the UI thread.
    if (!fn || docs.empty())
        return;
    const auto forget = [&] { fn(docs); };
    if (!kvt::RunOnUiThread(forget))
        forget();
}

void CBaseMarkMgr::SetShownTextFunction(MarkShownTextFn fn)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_shownText = std::move(fn);
}

bool CBaseMarkMgr::ShownText(const CBaseShape* shape, std::wstring& text)
{
    MarkShownTextFn fn = GetHook(g_shownText);
    return fn && shape && fn(shape, text);
}

void CBaseMarkMgr::SetValueStoreFunction(MarkValueStoreFn fn)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_valueStore = std::move(fn);
}

bool CBaseMarkMgr::CallValueStore(const std::vector<tagDocShape>& docs, tagFieldRefusal& out)
{
    MarkValueStoreFn fn = GetHook(g_valueStore);
    // With nowhere to store values there is nothing that can fail.
    if (!fn)
        return true;
    bool ok = true;
    // The texts belong to the documents on the UI thread.
    const auto store = [&] { ok = fn(docs, out); };
    if (!kvt::RunOnUiThread(store))
        store();
    return ok;
}

bool CBaseMarkMgr::CallKeyInput(const CString& devId, const std::vector<tagDocShape>& docs)
{
    MarkKeyInputFn has = GetHook(g_keyInputHas);
    MarkKeyInputFn run = GetHook(g_keyInputRun);
    // The question whether input is needed is asked on the calling thread; only the dialog itself
    // goes to the UI thread. True without any input means the mark can start.
    if (!has || !run || !has(docs))
        return true;
    bool typed = false;
    // The document asks through a modal dialog, which belongs to the UI
    // thread; a UI thread waiting in a blocking mark keeps its queue flowing.
    if (!kvt::RunOnUiThread([&] { typed = run(docs); })) {
        // Unlike the other calls there is no fallback to the calling thread, because the dialog
        // cannot be shown from it. The mark is not started.
        CLogger::Instance()->Log(1, L"mark on %s not started: no UI thread to ask for the key input",
                                 devId.GetString());
        return false;
    }
    if (!typed)
        CLogger::Instance()->Log(1, L"mark on %s not started: no key input", devId.GetString());
    return typed;
}
