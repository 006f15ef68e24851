// The commands of the remote server: the table of handlers, one per command
// name, and what the handlers share (the frame's documents and devices, the
// device check, device bindings, the mark workers, the work they hand
// aside). Runs on the UI thread.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "AsideQueue.h"
#include "DeviceCheck.h"
#include "MarkMgr.h"
#include "MarkWorkers.h"
#include "OffsetPara.h"
#include "String.h"
#include "VectorReaders.h"

class CBaseDoc;
class CBaseFrame;
class CJson;
class CMarkMgr;
class CTcpMarkHost;
struct tagUserInfo;

class CRemoteCommands {
public:
    typedef std::shared_ptr<CJson> JsonRoot;
    // A handler answers the request on the client (null: nobody) itself.
    typedef std::function<void(CRemoteCommands&, tagUserInfo*, JsonRoot&)> Handler;
    struct tagCommand {
        const char* pName;  // the request's "F"
        Handler handler;
    };
    // Every command the server answers.
    static const std::vector<tagCommand>& Table();

    CRemoteCommands(CAsideQueue& aside, CMarkWorkers& workers, const std::vector<tagCommand>& table = Table());
    CRemoteCommands(const CRemoteCommands&) = delete;
    CRemoteCommands& operator=(const CRemoteCommands&) = delete;

    // The frame the commands act on (null: no document and no device).
    void SetHost(CTcpMarkHost* pHost);
    // Runs the command named pName; false when there is none.
    bool Run(const char* pName, tagUserInfo* pUser, JsonRoot& root);

    // A file a request needs read (each time it reads it: a file named twice
    // is listed twice).
    struct tagFileToRead {
        CString strPath;
        tagVectorReadOptions options;
        bool bDrawing = false;  // a drawing of the program's own format (the options unused)
    };
    // Reads the files aside while every client is served, then runs the
    // request again, with the files read, in a poll step. Meanwhile the
    // client's later requests wait, so its replies keep their order; a stop
    // asked for meanwhile ends the marks it then starts (AskedSinceTaken).
    // The handler returns without a reply after calling this.
    void ReadFilesFirst(tagUserInfo* pUser, JsonRoot& root, const char* pName, const std::vector<tagFileToRead>& files);
    // The run log's line for a request dropped unanswered because its
    // client left (pWhat: what it read, or empty).
    static void LogDropped(const tagUserInfo* pUser, const char* pName, const wchar_t* pWhat);
    // True while a request runs with its files read: what it reads now it
    // reads itself, never deferred again.
    bool FilesRead() const { return m_pTaken != nullptr; }
    // The moment of a mark the running request starts on the device: the
    // documents bound to it now, and the stops since the server took the
    // request, before its files were read (a request run at once: now).
    CMarkWorkers::tagAsked AskedSinceTaken(const CString& id) const;
    // The folders "ODC" and "FP" may read from (ODCFOLDERS); empty: any.
    void SetOpenFolders(const CString& strFolders) { m_strOpenFolders = strFolders; }
    const CString& GetOpenFolders() const { return m_strOpenFolders; }

    // The poses SPIJ edits from, by document title: 0 when the title is
    // recorded (now or before), -1 when no open document has it.
    int RecordFile(const CString& strTitle);
    // Turns and moves the shapes of that document back to their recorded
    // poses; a failure is only logged.
    void RestoreFile(const CString& strTitle);

    // What handlers share.
    CTcpMarkHost* Host() const { return m_pFrame; }
    CMarkWorkers& Workers() { return m_workers; }
    CBaseFrame* CommandFrame() const;
    CMarkMgr* CommandMarkMgr() const;
    // Open documents in frame order.
    std::vector<CBaseDoc*> AllDocs() const;
    // The first (or last) open document titled strTitle; null when none.
    CBaseDoc* FindDocByTitle(const std::string& strTitle, bool bLast) const;
    bool FindDocTitleByPath(const std::string& strPath, std::string& strTitle) const;
    // Ids of the present devices in the manager's order.
    std::vector<CString> DeviceIds() const;
    // A worker or the card marks on the device now.
    bool IsMarking(const CString& id);
    // The first of the order's checks the device fails (null: none fails);
    // seen holds the devices checked before in the same request.
    const tagDevCheck* CheckDevice(const CString& id, const DevCheckOrder& order, std::set<std::string>& seen,
                                   std::string& refusal);
    // Checks every named device before any mark starts; true when one is
    // refused: refused gets those ids and msg the last refusal.
    bool RefuseDevices(const std::vector<std::string>& ids, const DevCheckOrder& order,
                       std::vector<std::string>& refused, std::string& msg);
    // The devices a mark request names, all checked before any starts; false
    // when none is named or one is refused (refused and msg then answer it).
    bool TakeMarkDevices(const std::shared_ptr<CJson>& list, const DevCheckOrder& order, std::vector<std::string>& ids,
                         std::vector<std::string>& refused, std::string& msg);
    // Makes the document at strPath the device's only one; false after the
    // refusal's text in msg.
    bool BindDocToDev(const CString& strPath, const CString& id, std::string& msg);
    // "" when the documents bound to the device, placed as its mark would
    // place them (offsets, own: as CMarkMgr::MarkBoundDocs takes them), stay
    // inside its field and their variable texts have their lines and rows;
    // else the refusal's reply text (RefusalMsg).
    std::string FieldRefusal(const CString& id, const std::vector<tagOffsetPara>* offsets = nullptr,
                             const double* own = nullptr);
    // The documents bound to each device, so that a request refused half-way
    // leaves every binding as it found it.
    typedef std::vector<std::pair<CString, std::vector<CString>>> Bindings;
    Bindings SaveBindings(const std::vector<CString>& ids) const;
    void RestoreBindings(const Bindings& saved);
    // The path lies in the folders ODCFOLDERS names (any when it names none).
    bool InOpenFolders(const CString& strPath) const;
    // Starts a mark worker on the device for the client; asked: the moment
    // of its request, when that was taken before (null: now).
    void StartMark(const CString& id, tagUserInfo* pUser,
                   const std::shared_ptr<CMarkStepGroup>& group = std::shared_ptr<CMarkStepGroup>(),
                   const CMarkWorkers::tagAsked* asked = nullptr);
    // Starts a worker on each device; their drawings step once.
    void StartMarks(const std::vector<CString>& ids, tagUserInfo* pUser,
                    const std::vector<CMarkWorkers::tagAsked>* asked = nullptr);
    // The step group of n marks one request starts (null for one).
    static std::shared_ptr<CMarkStepGroup> StepGroupOf(size_t n);
    void StartMarkWorker(std::unique_ptr<CMarkWorkers::tagMarkThreadArg> arg) { m_workers.Start(std::move(arg)); }

    // The commands, by theme file.
    void OnL(tagUserInfo* pUser, JsonRoot& root);
    void OnGADS(tagUserInfo* pUser, JsonRoot& root);
    void OnGADC(tagUserInfo* pUser, JsonRoot& root);
    void OnODC(tagUserInfo* pUser, JsonRoot& root);
    void OnCDC(tagUserInfo* pUser, JsonRoot& root);
    void OnSDC(tagUserInfo* pUser, JsonRoot& root);
    void OnDAD(tagUserInfo* pUser, JsonRoot& root);
    void OnCDAD(tagUserInfo* pUser, JsonRoot& root);
    void OnGDAD(tagUserInfo* pUser, JsonRoot& root);
    void OnGPL(tagUserInfo* pUser, JsonRoot& root);
    void OnSDAP(tagUserInfo* pUser, JsonRoot& root);
    void OnGDAP(tagUserInfo* pUser, JsonRoot& root);
    void OnM(tagUserInfo* pUser, JsonRoot& root);
    void OnST(tagUserInfo* pUser, JsonRoot& root);
    void OnMR(tagUserInfo* pUser, JsonRoot& root);
    void OnME(tagUserInfo* pUser, JsonRoot& root);
    void OnMSS(tagUserInfo* pUser, JsonRoot& root);
    void OnGMS(tagUserInfo* pUser, JsonRoot& root);
    void OnSOR(tagUserInfo* pUser, JsonRoot& root);
    void OnSORM(tagUserInfo* pUser, JsonRoot& root);
    void OnGIS(tagUserInfo* pUser, JsonRoot& root);
    void OnGOS(tagUserInfo* pUser, JsonRoot& root);
    void OnSOS(tagUserInfo* pUser, JsonRoot& root);
    void OnGTC(tagUserInfo* pUser, JsonRoot& root);
    void OnGLMTC(tagUserInfo* pUser, JsonRoot& root);
    void OnGAEN(tagUserInfo* pUser, JsonRoot& root);
    void OnGP(tagUserInfo* pUser, JsonRoot& root);
    void OnSETPOS(tagUserInfo* pUser, JsonRoot& root);
    void OnSP(tagUserInfo* pUser, JsonRoot& root);
    void OnRP(tagUserInfo* pUser, JsonRoot& root);
    void OnSPIJ(tagUserInfo* pUser, JsonRoot& root);
    void OnSPI(tagUserInfo* pUser, JsonRoot& root);
    void OnSPIN(tagUserInfo* pUser, JsonRoot& root);

private:
    // SPIJ, SPI and SPIN: the shape edits of one request, then the mark.
    void EditShapes(tagUserInfo* pUser, JsonRoot& root, const char* pName);
    // GIS and GOS: the port word of each named device that exists.
    void SendPortWords(tagUserInfo* pUser, JsonRoot& root, const char* pName, const char* pArray, bool bOutputs);
    // ME and MSS (bSelected: only the shapes captioned in "N").
    void MarkDocument(tagUserInfo* pUser, JsonRoot& root, const char* pName, bool bSelected);
    // An ME or MSS whose devices are bound: its name, whether MSS hid
    // shapes, the devices (as asked and wide), their bindings before and the
    // moment of the request on each.
    struct tagMarkRequest {
        std::string strName;
        bool bHidden = false;
        std::vector<std::string> ids;
        std::vector<CString> wide;
        Bindings saved;
        std::vector<CMarkWorkers::tagAsked> asked;
    };
    // A device's drawing checked against its field: readied (false: refused)
    // and, once its job was made, whether it stays inside.
    struct tagMarkCheck {
        bool bTaken = false;
        bool bInField = false;
        CMarkMgr::tagFieldCheck check;
        tagFieldRefusal refusal;
    };
    // The marks of a request whose drawings were checked: the first refusal
    // puts every binding back and answers it, else every mark starts.
    void StartCheckedMarks(tagUserInfo* pUser, const tagMarkRequest& request, std::vector<tagMarkCheck>& checks);
    void AnswerMark(tagUserInfo* pUser, const char* pName, bool bHidden, const std::vector<std::string>& ids,
                    const std::string& msg, int ok);
    // Sets the offsets the document's shapes give (SOR's steps); the report text.
    std::string ApplyOffsetRequest(JsonRoot& root, CBaseDoc* pDoc);
    void HideAllBut(CBaseDoc* pDoc, const std::vector<std::string>& names) { m_workers.HideAllBut(pDoc, names); }
    void RestoreVisible() { m_workers.RestoreVisible(); }

    CAsideQueue& m_aside;
    CMarkWorkers& m_workers;
    CTcpMarkHost* m_pFrame = nullptr;
    // The moment the server took a request it runs again once its files are
    // read: the "ST" requests and each device's card stops seen then.
    struct tagTaken {
        uint64_t nStopEpoch = 0;
        std::vector<std::pair<CString, unsigned>> vecCardStops;
    };
    const tagTaken* m_pTaken = nullptr;  // while such a request runs
    CString m_strOpenFolders;
    // Looked up by the request's name in place, without a copy of it.
    struct tagNameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    std::unordered_map<std::string, Handler, tagNameHash, std::equal_to<>> m_mapCommands;
    // SPIJ: one record per title, kept until the program ends.
    struct tagShapePose {
        double x = 0, y = 0, angle = 0;
    };
    struct tagDocPoseRecord {
        CString strTitle;
        std::vector<tagShapePose> vecPoses;
    };
    std::vector<tagDocPoseRecord> m_vecPoseRecords;
    // MR: the offset lists of the last accepted request.
    std::vector<std::vector<tagOffsetPara>> m_vecOffsetLists;
    typedef CMarkWorkers::tagMarkThreadArg tagMarkThreadArg;
};
