// The marking manager: up to 24 cards in device-index order (USB, network
// and simulated), their parameter sets, the documents bound to them, and
// all marking and IO. Every operation may be called from any thread.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "BaseMarkMgr.h"
#include "MarkAdaptor.h"
#include "MarkCtlData.h"
#include "OffsetPara.h"

struct tagIPandHost;
class CSimCard;
class CMarkStepGroup;
class IMarkPassControl;

// Network cards come from the card library through this provider, which the
// optional OrvMarkNet target installs.
class IMarkNetProvider {
public:
    virtual ~IMarkNetProvider() = default;
    // Starts the card service and registers hwnd for msg notices.
    virtual bool Init(HWND hwnd, UINT msg) = 0;
    // Cards bound to this host now, as (device id, IP text).
    virtual std::vector<std::pair<CString, CString>> ListCards() = 0;
    // A card object for a listed card (owned by the caller).
    virtual std::unique_ptr<CMarkCard> OpenCard(const CString& devId, const CString& ip) = 0;
    virtual bool SetMacAddr(const CString& devId, const CString& mac) = 0;
    // Disconnects every connected card (their listeners hear of each).
    virtual void CloseAll() = 0;
};

class CMarkMgr : public CBaseMarkMgr {
public:
    CMarkMgr();
    ~CMarkMgr() override;

    static void SetNetProvider(IMarkNetProvider* provider);  // not owned

    // Cards.
    int InitDevices(int& connected);
    int ReInitDevices(CString name, bool added, int type, tagIPandHost* address);
    // Frees every slot and disconnects the network cards.
    void CloseAllDevice();
    // onlineOnly 1: only cards online; 0: every card opened. refresh 1: asks
    // each card whether it is connected and keeps the answer in its adaptor's
    // online flag; 0: uses that flag as last set (cheap for polling loops).
    std::vector<tagDevPar> GetAllDevices(int onlineOnly = 1, int refresh = 1);
    int GetDeviceByID(const CString& id);
    CMarkAdaptor* GetAdaptorById(const CString& id);
    BOOL SaveAliasName(const CString& id, const CString& alias);
    CString LoadAliasName(const CString& id);
    BOOL SetMacAddr(const CString& id, const CString& mac);
    BOOL UDPInit(HWND hwnd, UINT msg);
    // The window that gets WM_SET_CUR_DEV, WM_MARK_DATA, WM_MARK_STEPPED and
    // WM_MARK_REFUSED.
    void SetNotifyWnd(HWND hwnd);
    // Holds the red-light pointer on, between jobs too, on the cards of the
    // current set (also on cards opened later), or releases it.
    void EnableInfiniteRedlightOut(bool enable);
    BOOL SetSPIMode(const CString& id, int mode);
    bool IsFirstCard64K_R();

    // Parameter sets from "config/ZdcPar.cfg"; pointers stay valid.
    tagZdcPar* GetZdcParByDev(const CString& id);
    tagZdcPar* GetZdcParByDocName(const CString& path);
    int GetZdcParIdxByDocName(const CString& path);
    int GetZdcParCount();
    tagZdcPar* GetZdcParByIndex(int index);
    // Reads the sets again (pointers of sets still named stay valid). The
    // sets change only under ZdcParLock(): a reader that may run beside a
    // reload holds it while it reads, or takes a copy.
    void LoadZdcPars();
    std::unique_lock<std::recursive_mutex> ZdcParLock();
    // The set named like values takes them (under the lock) and its keys are
    // saved to the file (when there is one); FALSE when no set has that name
    // or saving fails.
    BOOL SaveZdcPar(const tagZdcPar& values);
    // A copy of the card's set taken under the lock; false when unbound.
    bool CopyZdcParByDev(const CString& id, tagZdcPar& out);

    // Documents.
    int AssocDocToDev(const CString& path, const CString& id);
    int AssocDocToFirstDev(const CString& path);
    int DeAllDocFromDev(const CString& id);
    void DeDocFromAllDev(const CString& path);
    void DelMarkState(const CString& path);
    std::vector<tagDocShape> BackupAllDocFromDev(const CString& id);
    // The paths of the documents bound to the card now, in binding order.
    std::vector<CString> GetBoundDocPaths(const CString& id);
    CString GetFirstValidDevNoByDocId(const CString& path);
    CString GetDevNoByDocId(const CString& path);
    // Every card bound to from is bound to to instead (a drawing saved under
    // a new name); the number of such cards.
    int MoveDocBindings(const CString& from, const CString& to);
    bool IsShapeExist(const CString& id);

    // Marking.
    BOOL DoMark(const std::vector<tagDevDocs>& devDocs, const tagMarkCtlData* ctl, void* reserved, bool wait);
    BOOL markByDevId(const CString& id, int a = 1, int b = 0, int c = 0);
    // Stops asked for the card so far (0 for an unknown card).
    unsigned GetStopCount(const CString& id);
    // Marks the documents bound to the card and waits for the end: TRUE when
    // it finished. A stop asked for the card after it had stopCount stops
    // ends it even before the card took the job. offsets: an offset list as
    // MarkMultiShapesByOffsetAndRot takes it; own: five offsets (R, X, Y, CX,
    // CY) in place of the manager's, so that later changes leave it as it was.
    // Its variable texts step once it started; with a group (marks of one
    // request on several cards), once the group's last mark started or was
    // refused. docs: the paths of the documents it marks, of those bound to
    // the card (null: those bound at the call); a document bound meanwhile
    // takes no part in it, and its texts do not step.
    BOOL MarkBoundDocs(const CString& id, unsigned stopCount, const std::vector<tagOffsetPara>* offsets = nullptr,
                       const double* own = nullptr, CMarkStepGroup* group = nullptr,
                       const std::vector<CString>* docs = nullptr);
    // A member of the group whose mark was never asked for.
    void LeaveStepGroup(CMarkStepGroup& group);
    BOOL MarkMultiShapesByOffsetAndRot(const CString& id, const tagOffsetPara* paras, int count);
    // A real mark whose paths leave the card's field, or one of whose
    // variable texts has no line or row from its source, is refused whole by
    // every marking call above; the refusal is kept for the card until
    // taken here (false when its last mark was not refused so).
    bool TakeFieldRefusal(const CString& id, tagFieldRefusal& out);
    // Whether the variable texts of the documents bound to the card have
    // their values, and the documents, placed as MarkBoundDocs would place
    // them, stay inside its field (true also for an unknown card or one
    // without parameters, which marks nothing anyway); on the documents'
    // thread. A refusal is described in out and not kept.
    bool BoundDocsMayMark(const CString& id, const std::vector<tagOffsetPara>* offsets, const double* own,
                          tagFieldRefusal& out);
    // A refusal of the checks below, which a host is answered: the run log
    // says it as for any refused mark, and the variable texts of the card's
    // documents read their lines and rows again before their next mark
    // (the documents' thread). BoundDocsMayMark does it itself.
    void NoteRefusal(const CString& id, const tagFieldRefusal& r);
    // The variable texts of docs that have not read their line or row since
    // they were opened or a mark of them was refused read it now, as the
    // next mark would: what they show is what it writes (the documents'
    // thread; the notify window hears of a text laid out again).
    void ReadyShownTexts(const std::vector<tagDocShape>& docs);
    // BoundDocsMayMark in three steps, so that the job it checks is made on
    // another thread than the documents': TakeFieldCheck readies the texts
    // and takes what the job is made of, with bCopy copies of the shapes
    // (the documents' thread; false: refused, out says why); RunFieldCheck
    // makes the job and checks it against the field (any thread when the
    // shapes were copied); EndFieldCheck stores the texts' next values (the
    // documents' thread, their lists taken again; docs as MarkBoundDocs
    // takes them).
    struct tagFieldCheck {
        bool bCheck = false;  // a card with parameters: a job to check
        tagZdcPar zdc;
        tagDocsCopy copy;  // the documents, copied when copy.pOwner is set
        std::vector<tagOffsetPara> offsets;
        bool bOffsets = false;
        double dOwn[5] = {0, 0, 0, 0, 0};
        bool bOwn = false;
    };
    bool TakeFieldCheck(const CString& id, const std::vector<tagOffsetPara>* offsets, const double* own,
                        tagFieldCheck& check, tagFieldRefusal& out, bool bCopy = true);
    // (A stop set meanwhile ends it early, its answer of no use.)
    bool RunFieldCheck(const tagFieldCheck& check, tagFieldRefusal& out, const std::atomic<bool>* stop = nullptr);
    bool EndFieldCheck(const CString& id, tagFieldRefusal& out, const std::vector<CString>* docs = nullptr);
    // Marks on the card the shapes of the one open document at path (as the
    // cards' shape lists hold it, whichever card it is bound to) and returns
    // once the job started; FALSE when the document is on no card's list or
    // the mark was refused. UI thread.
    BOOL MarkDocOnDev(const CString& id, const CString& path);
    // Moves extension axis 0 or 1 of the card by mm as a job of its own and
    // returns once it started.
    BOOL MoveAxis(const CString& id, int axis, double mm);
    // The shapes' marking paths (mm, y up) through the installed flattener;
    // shapes that give nothing are left out.
    static std::vector<tagMarkPolyline> FlattenShapes(const std::vector<CBaseShape*>& shapes);
    // A real mark of prepared paths (control steps among them) with pens
    // (pen table 0), by the card's parameter set or by zdc when given. The
    // program's gate and the field check apply as to every mark; wait: until
    // it ended (TRUE when it finished), else TRUE once the card took it.
    BOOL MarkPaths(const CString& id, const std::vector<tagMarkPolyline>& paths, const std::vector<tagPenPar>& pens,
                   const tagZdcPar* zdc, bool wait);
    BOOL MarkManyShape(const CString& id, const std::vector<CBaseShape*>& shapes, const std::vector<tagPenPar>& pens,
                       tagZdcPar& zdc, tagMarkCtlData& ctl);
    // Empty id: every card.
    BOOL StopMark(const CString& id, int mode = 1);
    // Ends the card's job because the card reported a fault: a failed mark
    // (MARK_STATE_ERROR), not a stop. FALSE for an unknown card.
    BOOL StopMarkOnFault(const CString& id);
    BOOL EmergenyStop(const CString& id);
    BOOL PauseMark(const CString& id, bool pause);
    BOOL GetMarkState(const CString& id, tagMarkerState& state);
    int GetMarkCount(const CString& id);
    void ClearMarkCount(const CString& id);
    void SetOffsetValues(double r, double x, double y, double cx, double cy);
    void GetOffsetValues(double* r, double* x, double* y, double* cx, double* cy);
    BOOL DoFill(const FILLED_PARS& par, std::vector<CBaseShape*>& ioShapes, std::vector<CBaseShape*>& shapes,
                const CString& name);
    BOOL GoToPos(const CString& id, double x, double y);
    BOOL TcpSaveFilePenParList(const CString& path, int n, unsigned int c, float s, float p, float f, int w);

    // IO: bit n = port n. cached false asks the card; true gives the word
    // last read from it (outputs: also as last set through the manager), or
    // asks the card when there is none yet.
    WORD GetInPortState(const CString& id, bool cached = false);
    WORD GetOutPortState(const CString& id, bool cached = true);
    WORD GetLaserStateAll(const CString& id);
    BOOL SetPortOutput(const CString& id, int port, int value, int pulseMs = -1);
    // Follow output of the card's parameter set to level (0 or 1).
    BOOL SetIoOutput(const CString& id, int level);
    // Alarm output of the card's parameter set to value.
    BOOL SetAlarmIoOutput(const CString& id, int value);
    // Sets port on for ms, then off.
    BOOL SetStopMarkIoOutPut_pulsePeri(const CString& id, int port, int ms);

    // Firmware.
    BOOL SendFactoryCMD(const CString& id, const tagOrvCMD& cmd, tagOrvSTATE& state);
    BOOL SendFactoryData(const CString& id, const BYTE* data, int len);

    // Simulation access for tests: the simulated card at an id, or null.
    CSimCard* GetSimCard(const CString& id);

    // Called on the submitting thread each time a card took a job (mark or
    // red light), so that watchers of running marks need not poll while
    // none runs. One notice per owner (the frame's IO monitor, the marking dialog): a
    // second call of an owner replaces its notice, null removes it.
    void SetJobSubmitNotice(const void* owner, std::function<void()> fn);

    // The 24 device slots, in index order (not owned by callers).
    std::array<CMarkAdaptor*, MAX_MARK_DEVICES> m_pAdaptor{};

private:
    // The host's IO monitor and laser alarm are off while one lives; the
    // last of overlapping holds switches them on again.
    class CMonitorsOff;
    std::mutex m_mtxMonitorsOff;
    int m_nMonitorsOff = 0;

    struct tagFound {
        CString strId;
        std::unique_ptr<CMarkCard> card;
    };
    std::vector<tagFound> FindCards();
    int OpenCards();
    void DetachAll();
    CMarkAdaptor* FindAdaptor(const CString& id);
    // The documents bound to the card whose paths are listed, in binding order.
    static std::vector<tagDocShape> DocShapesOf(const CMarkAdaptor& ad, const std::vector<CString>& paths);
    // A job of docs' shapes; with stop, one cut short once *stop is set.
    // owners: the documents' own lists when docs holds copies of them (the
    // job's text shapes are named by the owners' shapes).
    std::unique_ptr<CMarkJob> BuildJob(const std::vector<tagDocShape>& docs, const tagMarkCtlData& ctl,
                                       const tagZdcPar& zdc, const std::vector<tagOffsetPara>* offsets,
                                       const double* ownOffsets = nullptr, const std::atomic<bool>* stop = nullptr,
                                       const std::vector<tagDocShape>* owners = nullptr);
    BOOL SubmitAndWait(CMarkAdaptor* ad, std::unique_ptr<CMarkJob> job, bool wait);
    // CMarker::Submit, then the submit notice.
    bool SubmitJob(CMarker& marker, std::unique_ptr<CMarkJob> job, unsigned long long& seq);
    // Before a real mark: the program's safety gate, the sources of the
    // documents' variable texts, then their key input; false refuses the job
    // (nothing submitted, the card's state and count stay).
    bool MayStartJob(const CString& id, const std::vector<tagDocShape>& docs, const tagMarkCtlData& ctl);
    // True (the refusal kept for the card and logged) when a variable text of
    // docs has no value from its text file or database.
    bool RefuseTextSource(CMarkAdaptor& ad, const std::vector<tagDocShape>& docs);
    // A real mark refused before it started: the refusal kept for the card
    // and logged, and the variable texts of docs (when given) read their
    // sources again before their next mark, so that a line or row mended
    // since is marked, not the one refused.
    void KeepRefusal(CMarkAdaptor& ad, const tagFieldRefusal& r, const std::vector<tagDocShape>* docs);
    // The run log's "not started" line of a refusal.
    static void LogRefusal(const CString& id, const tagFieldRefusal& r);
    // CallTextSourceCheck; a text laid out again is shown (the notify
    // window hears of it as of a step).
    bool TextSourcesReady(const std::vector<tagDocShape>& docs, tagFieldRefusal& out);
    // True (and the refusal kept for the card) when job is a real mark of
    // docs that leaves the card's field. Each attempt first forgets an
    // earlier one.
    bool RefuseOutOfField(CMarkAdaptor& ad, const CMarkJob& job, const std::vector<tagDocShape>* docs);
    // True (and the refusal kept for the card) when job is a real mark whose
    // variable texts' next values cannot be stored before it starts: a
    // restart would mark them again.
    bool RefuseUnstoredValues(CMarkAdaptor& ad, const CMarkJob& job, const std::vector<tagDocShape>& docs);
    void ForgetFieldRefusal(const CMarkAdaptor& ad);
    // The one place where a mark's variable texts step: after the job of
    // started went to its card (empty: refused), alone or as a member of
    // group; the notify window hears of a step. Any thread.
    void StepStarted(CMarkStepGroup* group, const std::vector<tagDocShape>& started);
    tagZdcPar* FindZdcPar(const CString& name);
    void NotifyCurDev();
    void OnJobEnd(CMarkAdaptor& ad, int endState, const CMarkJob& job);
    // A real mark stopped or failed: the run log names the texts it marked
    // whole (a continuous run's last pass), those it spent on a part that
    // may be half marked, and those the next mark writes (read on the UI
    // thread once the step of its start has run).
    void LogEndedTexts(CMarkAdaptor& ad, int endState, const CMarkJob& job);
    // The texts of a finished real mark: kept for the card, sent to the
    // notify window. No lock of the manager (runs on the card's runner).
    void TellMarkedTexts(CMarkAdaptor& ad, const CMarkJob& job);
    // A continuous real mark of docs whose texts change from mark to mark
    // gets the step that makes every further pass from the next values.
    void StepEveryPass(CMarkAdaptor& ad, CMarkJob& job, const std::vector<tagDocShape>& docs);
    // Between two passes of such a run: tells the pass done, then makes
    // the job anew as a single mark would (shapes still bound, gate, key
    // input, field) and steps; the state to go on in (MARK_STATE_MARKING).
    int NextPass(CMarkAdaptor& ad, const std::vector<tagDocShape>& first, CMarkJob& job, const IMarkPassControl& pass);
    void SchedulePulseOff(const CString& id, int port, int ms);
    void ForgetPortWords();
    void ApplyRedLightOut();
    WORD ReadPortWord(const CString& id, bool cached, bool inputs);
    void PulseThreadProc();

    std::array<std::unique_ptr<CMarkAdaptor>, MAX_MARK_DEVICES> m_adaptors;
    std::mutex m_devMutex;         // which card sits in which slot
    std::recursive_mutex m_mutex;  // parameter sets, offsets; never held while waiting for a card
    std::vector<std::unique_ptr<tagZdcPar>> m_vecZdcPars;
    std::vector<std::unique_ptr<tagZdcPar>> m_retiredZdcPars;
    double m_dOffR = 0.0, m_dOffX = 0.0, m_dOffY = 0.0, m_dOffCX = 0.0, m_dOffCY = 0.0;
    std::atomic<HWND> m_hNotifyWnd{nullptr};
    std::mutex m_mtxSubmitNotice;
    std::vector<std::pair<const void*, std::function<void()>>> m_vecJobNotices;  // by owner
    // Port words last read or set per slot, -1 unknown.
    std::array<std::atomic<int>, MAX_MARK_DEVICES> m_nLastIn{};
    std::array<std::atomic<int>, MAX_MARK_DEVICES> m_nLastOut{};
    std::atomic<bool> m_bInfiniteRedLight{false};
    std::mutex m_refusalMutex;
    std::array<std::unique_ptr<tagFieldRefusal>, MAX_MARK_DEVICES> m_fieldRefusals;  // per slot
    struct tagPulse;
    std::mutex m_pulseMutex;
    std::condition_variable m_pulseCv;
    std::vector<tagPulse> m_vecPulses;
    bool m_bPulseQuit = false;
    std::thread m_pulseThread;
};
