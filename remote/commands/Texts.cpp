// Texts for hosts: GTC (text shapes by caption), GLMTC (a card's last
// marked texts) and GAEN (the captions of a document).
#include <cstdio>

#include "BaseDoc.h"
#include "BaseFrame.h"
#include "BaseShape.h"
#include "Fonts.h"
#include "MarkMgr.h"
#include "RemoteCommands.h"
#include "Replies.h"

using namespace kvt::remote;

void CRemoteCommands::OnGTC(tagUserInfo* pUser, JsonRoot& root)
{
    JsonPtr reply = NewReply("GTC");
    std::string caption, title;
    const bool byTitle = ReadText(root, "DC", title);
    const char* msg = "";
    int ok = 0;
    if (!ReadText(root, "TN", caption)) {
        msg = "[Code Error]:Not Find TN";
    } else {
        std::vector<CBaseDoc*> docs;
        CBaseFrame* frame = CommandFrame();
        if (!byTitle) {
            if (auto* active = frame ? dynamic_cast<CBaseDoc*>(frame->GetActiveDoc()) : nullptr)
                docs.push_back(active);
        } else {
            for (CBaseDoc* doc : AllDocs())
                if (AnsiOf(doc->GetTitle()) == title)
                    docs.push_back(doc);
        }
        std::vector<tagDocShape> named;
        for (CBaseDoc* doc : docs) {
            tagDocShape d;
            d.strDocPath = doc->GetPathName();
            for (CBaseShape* shape : doc->GetShapeList())
                if (dynamic_cast<CFonts*>(shape) && AnsiOf(shape->GetCaption()) == caption)
                    d.vecShapes.push_back(shape);
            named.push_back(std::move(d));
        }
        // Lines and rows not read since the drawing was opened or its mark
        // refused are read as the next mark reads them.
        if (CMarkMgr* mgr = CommandMarkMgr())
            mgr->ReadyShownTexts(named);
        std::vector<std::string> texts;
        for (const tagDocShape& d : named)
            for (CBaseShape* shape : d.vecShapes)
                // The text shown: a variable text's next values (a serial steps with
                // every mark), not the text it was last edited to.
                texts.push_back(AnsiOf(static_cast<CFonts*>(shape)->GetShownText()));
        if (texts.empty()) {
            msg = "[Code Error]:Not Find Doc";
        } else {
            AddTextArray(reply.get(), "C", texts);
            ok = 1;
        }
    }
    SendMsgReply(pUser, reply.get(), msg, ok);
}

void CRemoteCommands::OnGLMTC(tagUserInfo* pUser, JsonRoot& root)
{
    JsonPtr reply = NewReply("GLMTC");
    std::string id;
    const char* msg = "";
    int ok = 0;
    CMarkMgr* mgr = CommandMarkMgr();
    CMarkAdaptor* adaptor = nullptr;
    if (!ReadText(root, "DS", id)) {
        msg = "[CodeErr]:Not Send Dev";
    } else if (!mgr || !(adaptor = mgr->GetAdaptorById(WideOf(id)))) {
        msg = "[CodeErr]:Not find Dev";
    } else {
        std::vector<std::string> texts;
        for (const std::wstring& text : adaptor->GetLastMarkTexts())
            texts.push_back(kvt::WideToAnsiStr(text));
        AddTextArray(reply.get(), "C", texts);
        ok = 1;
    }
    SendMsgReply(pUser, reply.get(), msg, ok);
}

void CRemoteCommands::OnGAEN(tagUserInfo* pUser, JsonRoot& root)
{
    JsonPtr reply = NewReply("GAEN");
    std::string title;
    CBaseDoc* doc = nullptr;
    if (ReadText(root, "Doc", title) && !title.empty()) {
        doc = FindDocByTitle(title, false);
    } else if (CBaseFrame* frame = CommandFrame()) {
        doc = dynamic_cast<CBaseDoc*>(frame->GetActiveDoc());
        title.clear();
    }
    std::vector<std::string> captions;
    if (doc) {
        cJSON_AddStringToObject(reply.get(), "Doc", AnsiOf(doc->GetTitle()).c_str());
        for (CBaseShape* shape : doc->GetShapeList())
            if (shape)
                captions.push_back(AnsiOf(shape->GetCaption()));
    }
    AddTextArray(reply.get(), "EName", captions);
    cJSON_AddNumberToObject(reply.get(), "S", doc ? 1 : 0);
    // The not-found text is the protocol's Chinese, always in code page 936.
    std::string msg;
    if (!doc)
        msg = kvt::EncodeCodePage(936, L"没有找到 对应的文档[" + WideOf(title).str() + L"]");
    AddMsg(reply.get(), msg.c_str());
    SendJsonReply(pUser, reply.get());
}
