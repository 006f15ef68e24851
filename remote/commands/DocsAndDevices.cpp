// Devices, documents and their bindings: GADS, GADC, ODC, CDC, SDC, DAD,
// CDAD, GDAD, GPL, SDAP and GDAP.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "BaseDoc.h"
#include "BaseFrame.h"
#include "DocFileKind.h"
#include "Files.h"
#include "Logger.h"
#include "MarkMgr.h"
#include "OrvCADDoc.h"
#include "RemoteCommands.h"
#include "Replies.h"
#include "TcpMarkHost.h"
#include "UserInfo.h"
#include "VectorReaders.h"

using namespace kvt::remote;

namespace {

// Paths reach the file system as it spells them, whatever the ANSI code page
// a host's bytes or the settings came in.

// The canonical form of an existing path ("" when it has none), as the file
// system spells it.
std::string RealPath(const CString& path)
{
    char buf[PATH_MAX];
    return ::realpath(kvt::FsPath(path.GetString()).c_str(), buf) ? std::string(buf) : std::string();
}

bool IsRegularFile(const CString& path)
{
    struct stat st {};
    return ::stat(kvt::FsPath(path.GetString()).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "ODC"'s refusal of a file that gave nothing: a bound on the work passed
// is the refusal hosts know for a file too large; else the reader's reason.
std::string ReadRefusalMsg(const CVectorReadAhead& read)
{
    if (read.GetBound() != VECTOR_BOUND_NONE)
        return "[CodeErr]:File Too Large";
    const CString why = read.GetError().IsEmpty() ? CString(L"the file cannot be read") : read.GetError();
    return "[CodeErr]:" + AnsiOf(why);
}

// A save that would ask where to save (no path, or a folder or file that
// cannot be written): a remote command must not open a dialog.
bool SavesWithoutAsking(const CString& path)
{
    if (path.IsEmpty())
        return false;
    const std::string file = kvt::FsPath(path.GetString());
    const size_t slash = file.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : file.substr(0, slash + 1);
    if (::access(dir.c_str(), W_OK) != 0)
        return false;
    return ::access(file.c_str(), F_OK) != 0 || ::access(file.c_str(), W_OK) == 0;
}

}  // namespace

CBaseFrame* CRemoteCommands::CommandFrame() const
{
    return m_pFrame ? m_pFrame->GetCommandFrame() : nullptr;
}

CMarkMgr* CRemoteCommands::CommandMarkMgr() const
{
    CBaseFrame* frame = CommandFrame();
    return frame ? frame->GetMarkMgr() : nullptr;
}

std::vector<CBaseDoc*> CRemoteCommands::AllDocs() const
{
    std::vector<CBaseDoc*> docs;
    if (CBaseFrame* frame = CommandFrame())
        for (CDocument* d : frame->GetAllDocs())
            if (auto* doc = dynamic_cast<CBaseDoc*>(d))
                docs.push_back(doc);
    return docs;
}

CBaseDoc* CRemoteCommands::FindDocByTitle(const std::string& strTitle, bool bLast) const
{
    const CString title = WideOf(strTitle);
    CBaseDoc* found = nullptr;
    for (CBaseDoc* doc : AllDocs())
        if (doc->GetTitle() == title) {
            found = doc;
            if (!bLast)
                break;
        }
    return found;
}

bool CRemoteCommands::FindDocTitleByPath(const std::string& strPath, std::string& strTitle) const
{
    const CString path = WideOf(strPath);
    for (CBaseDoc* doc : AllDocs())
        if (doc->GetPathName() == path) {
            strTitle = AnsiOf(doc->GetTitle());
            return true;
        }
    return false;
}

std::vector<CString> CRemoteCommands::DeviceIds() const
{
    std::vector<CString> ids;
    if (CMarkMgr* mgr = CommandMarkMgr())
        for (const tagDevPar& dev : mgr->GetAllDevices(1, 1))
            ids.push_back(dev.strDevID);
    return ids;
}

void CRemoteCommands::OnGADS(tagUserInfo* pUser, JsonRoot&)
{
    JsonPtr reply = NewReply("GADS");
    std::vector<std::string> ids;
    for (const CString& id : DeviceIds())
        ids.push_back(AnsiOf(id));
    AddTextArray(reply.get(), "DS", ids);
    SendMsgReply(pUser, reply.get(), "", 1);
}

void CRemoteCommands::OnGADC(tagUserInfo* pUser, JsonRoot&)
{
    JsonPtr reply = NewReply("GADC");
    std::vector<std::string> titles;
    for (CBaseDoc* doc : AllDocs())
        titles.push_back(AnsiOf(doc->GetTitle()));
    AddTextArray(reply.get(), "DC", titles);
    SendMsgReply(pUser, reply.get(), "", 1);
}

void CRemoteCommands::OnODC(tagUserInfo* pUser, JsonRoot& root)
{
    JsonPtr reply = NewReply("ODC");
    auto answer = [&](const std::string& title, const char* msg, int ok) {
        cJSON_AddStringToObject(reply.get(), "DC", title.c_str());
        SendMsgReply(pUser, reply.get(), msg, ok);
    };
    std::string path;
    if (!ReadText(root, "DP", path)) {
        answer("", "[CodeErr]:No Path", 0);
        return;
    }
    // An opened ".qdx" or vector file keeps the name it got then, and still
    // answers to the file's own.
    const CString wide = WideOf(path);
    const std::vector<CBaseDoc*> docs = AllDocs();
    for (size_t i = 0; i < docs.size(); ++i)
        if (docs[i]->IsOpenedFrom(wide)) {
            m_pFrame->ActivateDocTab(int(i));
            answer(AnsiOf(docs[i]->GetTitle()), "[CodeErr]:File Already Open", 1);
            return;
        }
    // A host names an absolute path to an existing drawing or vector file,
    // inside the allowed folders when ODCFOLDERS names some.
    // The run log says why (repeats counted, as the client's other lines).
    const wchar_t* refusal = path.empty() || path[0] != '/'            ? L"not an absolute path"
                             : !IsRegularFile(wide)                    ? L"not an existing file"
                             : GetDocFileKind(wide) == DOCFILE_UNKNOWN ? L"not a drawing or vector file"
                             : !InOpenFolders(wide)                    ? L"outside ODCFOLDERS"
                                                                       : nullptr;
    if (refusal) {
        if (pUser)
            pUser->m_log.Log(1, std::wstring(L"CTcpMark ODC refused ") + wide.GetString() + L": " + refusal);
        answer("", "[CodeErr]:File Not Exists", 0);
        return;
    }
    // A drawing or vector file is read aside, however large, while every
    // other client is served; this request runs again once it is read. A
    // drawing found damaged is told as File > Open tells it.
    if (GetDocFileKind(wide) == DOCFILE_NATIVE && !FilesRead()) {
        tagFileToRead file{wide, {}};
        file.bDrawing = true;
        ReadFilesFirst(pUser, root, "ODC", {file});
        return;
    }
    if (GetDocFileKind(wide) == DOCFILE_VECTOR) {
        const tagVectorReadOptions options = COrvCADDoc::OpenVectorOptions(wide);
        const CVectorReadAhead* read = CVectorReadAhead::Find(wide, options);
        if (!read && !FilesRead()) {
            ReadFilesFirst(pUser, root, "ODC", {{wide, options}});
            return;
        }
        // A file that gave nothing opens no empty drawing and asks nobody.
        if (read && !read->Succeeded()) {
            CLogger::Instance()->Log(1, L"CTcpMark ODC cannot open %ls: %ls", wide.GetString(),
                                     read->GetError().GetString());
            answer("", ReadRefusalMsg(*read).c_str(), 0);
            return;
        }
    }
    CDocument* doc = m_pFrame->OpenOrActivateDoc(wide);
    answer(doc ? AnsiOf(doc->GetTitle()) : std::string(), "", doc ? 1 : 0);
}

bool CRemoteCommands::InOpenFolders(const CString& strPath) const
{
    const CString openFolders = m_strOpenFolders;
    if (CString(openFolders).Trim().IsEmpty())
        return true;
    const std::string real = RealPath(strPath);
    const std::wstring folders = openFolders.str();
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(L';', start);
        if (end == std::wstring::npos)
            end = folders.size();
        const std::string folder = RealPath(CString(folders.substr(start, end - start).c_str()));
        if (!folder.empty() && real.compare(0, folder.size() + 1, folder + "/") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

void CRemoteCommands::OnCDC(tagUserInfo* pUser, JsonRoot& root)
{
    JsonPtr reply = NewReply("CDC");
    std::vector<std::string> closed;
    auto close = [&](CBaseDoc* doc) {
        closed.push_back(AnsiOf(doc->GetTitle()));
        doc->SetModifiedFlag(FALSE);  // closed without asking
        doc->OnCloseDocument();
    };
    std::shared_ptr<CJson> list = root->GetChild("DC");
    const char* msg = "";
    int ok = 0;
    if (list) {
        if (ElementCount(list) == 0 || !cJSON_IsArray(list->GetNode())) {
            AddMsg(reply.get(), "[Code Error]:Not Send Doc");
            cJSON_AddNumberToObject(reply.get(), "S", 0);
            AddTextArray(reply.get(), "DC", {});
            SendJsonReply(pUser, reply.get());
            return;
        }
        const std::vector<std::string> titles = ElementTexts(list);
        // The active document first, then the others in the order asked.
        std::string activeTitle;
        CBaseFrame* frame = CommandFrame();
        auto* active = frame ? dynamic_cast<CBaseDoc*>(frame->GetActiveDoc()) : nullptr;
        bool activeDone = false;
        if (active) {
            activeTitle = AnsiOf(active->GetTitle());
            for (const std::string& title : titles)
                if (title == activeTitle) {
                    if (CBaseDoc* doc = FindDocByTitle(title, false))
                        close(doc);
                    activeDone = true;
                    break;
                }
        }
        for (const std::string& title : titles) {
            if (activeDone && title == activeTitle)
                continue;
            if (CBaseDoc* doc = FindDocByTitle(title, false))
                close(doc);
        }
        ok = closed.empty() ? 0 : 1;
        msg = ok ? "Docs are already Closed" : "[Code Error]:No Doc Open";
    } else {
        for (CBaseDoc* doc : AllDocs())
            close(doc);
        ok = closed.empty() ? 0 : 1;
    }
    AddTextArray(reply.get(), "DC", closed);
    SendMsgReply(pUser, reply.get(), msg, ok);
}

void CRemoteCommands::OnSDC(tagUserInfo* pUser, JsonRoot& root)
{
    JsonPtr reply = NewReply("SDC");
    std::vector<std::string> saved;
    bool failed = false;
    // A document that would ask where to go, or whose save fails, is not saved.
    auto save = [&](CBaseDoc* doc) {
        if (!SavesWithoutAsking(doc->GetPathName()) || !doc->DoFileSave()) {
            CLogger::Instance()->Log(1, L"CTcpMark SDC did not save %ls", doc->GetTitle().GetString());
            failed = true;
            return;
        }
        saved.push_back(AnsiOf(doc->GetTitle()));
    };
    std::shared_ptr<CJson> list = root->GetChild("DC");
    const char* msg = "";
    int ok = 0;
    if (list) {
        if (ElementCount(list) == 0 || !cJSON_IsArray(list->GetNode())) {
            AddTextArray(reply.get(), "DC", {});
            SendMsgReply(pUser, reply.get(), "[Code Error]:Not Send Doc", 0);
            return;
        }
        for (const std::string& title : ElementTexts(list))
            if (CBaseDoc* doc = FindDocByTitle(title, false))
                save(doc);
        msg = saved.empty() ? "[Code Error]:No Doc Open" : "Docs are already Save";
        ok = !saved.empty() && !failed;
    } else {
        const std::vector<CBaseDoc*> docs = AllDocs();
        for (CBaseDoc* doc : docs)
            save(doc);
        ok = !docs.empty() && !failed;
    }
    // An open document that did not save (a full disk, no place to go) is a
    // failed save, not a missing document; "DC" lists what was saved.
    if (failed)
        msg = "[Code Error]:Save Fail";
    AddTextArray(reply.get(), "DC", saved);
    SendMsgReply(pUser, reply.get(), msg, ok);
}

void CRemoteCommands::OnDAD(tagUserInfo* pUser, JsonRoot& root)
{
    JsonPtr reply = NewReply("DAD");
    std::string title, id;
    const char* msg = "";
    int ok = 0;
    if (!ReadText(root, "DC", title))
        msg = "[CodeErr]:Not Send Doc";
    else if (!ReadText(root, "DS", id))
        msg = "[CodeErr]:Not Send Dev";
    else if (CBaseDoc* doc = FindDocByTitle(title, true); doc && CommandMarkMgr())
        ok = CommandMarkMgr()->AssocDocToDev(doc->GetPathName(), WideOf(id)) != 0;
    SendMsgReply(pUser, reply.get(), msg, ok);
}

void CRemoteCommands::OnCDAD(tagUserInfo* pUser, JsonRoot& root)
{
    JsonPtr reply = NewReply("CDAD");
    std::string id;
    const char* msg = "";
    int ok = 0;
    if (!ReadText(root, "DS", id))
        msg = "[CodeErr]:Not Send Devs";
    else if (CMarkMgr* mgr = CommandMarkMgr())
        ok = mgr->DeAllDocFromDev(WideOf(id)) == 0;
    SendMsgReply(pUser, reply.get(), msg, ok);
}

void CRemoteCommands::OnGDAD(tagUserInfo* pUser, JsonRoot& root)
{
    JsonPtr reply = NewReply("GDAD");
    std::string id;
    if (!ReadText(root, "DS", id)) {
        SendMsgReply(pUser, reply.get(), "[CodeErr]:Not Send Dev", 0);
        return;
    }
    CMarkMgr* mgr = CommandMarkMgr();
    if (!mgr || mgr->GetDeviceByID(WideOf(id)) == -1) {
        AddTextArray(reply.get(), "DC", {});
        SendMsgReply(pUser, reply.get(), "[CodeErr]:Not Available Dev", 0);
        return;
    }
    std::vector<std::string> titles;
    for (const tagDocShape& entry : mgr->BackupAllDocFromDev(WideOf(id))) {
        std::string title;
        if (FindDocTitleByPath(AnsiOf(entry.strDocPath), title))
            titles.push_back(title);
    }
    AddTextArray(reply.get(), "DC", titles);
    SendMsgReply(pUser, reply.get(), "", 1);
}

void CRemoteCommands::OnGPL(tagUserInfo* pUser, JsonRoot&)
{
    JsonPtr reply = NewReply("GPL");
    std::vector<std::string> names;
    if (CMarkMgr* mgr = CommandMarkMgr()) {
        auto lock = mgr->ZdcParLock();
        for (int i = 0; i < mgr->GetZdcParCount(); ++i)
            if (const tagZdcPar* set = mgr->GetZdcParByIndex(i))
                names.push_back(AnsiOf(set->strName));
    }
    AddTextArray(reply.get(), "PL", names);
    AddMsg(reply.get(), "");
    cJSON_AddNumberToObject(reply.get(), "S", 0);  // the protocol's value, also on success
    SendJsonReply(pUser, reply.get());
}

void CRemoteCommands::OnSDAP(tagUserInfo* pUser, JsonRoot& root)
{
    JsonPtr reply = NewReply("SDAP");
    std::string id, name;
    const char* msg = "";
    int ok = 0;
    if (!ReadText(root, "DS", id)) {
        msg = "[CodeErr]:Not Send Dev";
    } else if (!ReadText(root, "P", name)) {
        msg = "[CodeErr]:Not Send Param";
    } else {
        CMarkMgr* mgr = CommandMarkMgr();
        CMarkAdaptor* adaptor = mgr ? mgr->GetAdaptorById(WideOf(id)) : nullptr;
        tagDevPar par;
        if (!adaptor) {
            msg = "[CodeErr]:Not Available Dev";
        } else if (adaptor->GetDevPar(par)) {
            // A set the manager does not hold would leave the card unable to mark.
            bool known = false;
            {
                auto lock = mgr->ZdcParLock();
                for (int i = 0; i < mgr->GetZdcParCount() && !known; ++i)
                    known = mgr->GetZdcParByIndex(i) && mgr->GetZdcParByIndex(i)->strName == WideOf(name);
            }
            par.strZdcParName = WideOf(name);
            ok = known && adaptor->SetDevPar(par);
        }
    }
    SendMsgReply(pUser, reply.get(), msg, ok);
}

void CRemoteCommands::OnGDAP(tagUserInfo* pUser, JsonRoot& root)
{
    JsonPtr reply = NewReply("GDAP");
    std::string id;
    if (!ReadText(root, "DS", id)) {
        SendMsgReply(pUser, reply.get(), "[CodeErr]:Not Send Dev", 0);
        return;
    }
    CMarkMgr* mgr = CommandMarkMgr();
    CMarkAdaptor* adaptor = mgr ? mgr->GetAdaptorById(WideOf(id)) : nullptr;
    tagDevPar par;
    const bool ok = adaptor && adaptor->GetDevPar(par);
    cJSON_AddStringToObject(reply.get(), "P", ok ? AnsiOf(par.strZdcParName).c_str() : "");
    SendMsgReply(pUser, reply.get(), "", ok ? 1 : 0);
}
