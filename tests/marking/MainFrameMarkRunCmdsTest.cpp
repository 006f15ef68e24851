// The special commands of the current card against a real main window and
// one simulated card: the axis settings written to "config/ZdcPar.cfg" on OK
// and nothing touched on Cancel; multi-document and moving marking ended by
// a cancelled save prompt, and each run on the card with its files marked,
// changed files opened again and the active tab kept, the axis moved
// between drawings; each command repeated by the view's repeat command.
#include <gtest/gtest.h>

#include <iterator>

#include "BaseView.h"
#include "Button.h"
#include "CommandIds.h"
#include "CommandTable.h"
#include "DlgAxisCfg.h"
#include "DlgFilesMark.h"
#include "DlgMarkMcd.h"
#include "DlgMoveMark.h"
#include "FileLineTextParts.h"
#include "Fonts.h"
#include "MarkCommandFrame.h"
#include "Rectangle.h"
#include "VartextPar.h"

namespace {

std::string ReadBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Axis 0 of "Fiber" set up and enabled; axis 1 off.
const char kAxisSet[] =
    "[FileBegin]\r\n[ZdcParList]\r\nCount=1\r\nName0=Fiber\r\n[Fiber]\r\nEAX_ENABLE0=1\r\nEAX_PPR0=1.000000e+03\r\n"
    "EAX_LPR0=3.600000e+02\r\nEAX_MINCOORD0=-1.000000e+03\r\nEAX_MAXCOORD0=1.000000e+03\r\n"
    "EAX_MINPPS0=1.000000e+02\r\nEAX_MAXPPS0=2.000000e+04\r\nEAX_RUNPPS0=1.000000e+04\r\n"
    "EAX_STTPPS0=5.000000e+02\r\nEAX_ZEROPPS0=1.000000e+03\r\nEAX_TIMEOUT0=30\r\n[FileEnd]\r\n";

class MainFrameMarkRunCmdsTest : public MarkCommandFrame {
protected:
    std::string ZdcParText() const override { return kAxisSet; }
    CString PathOf(const char* name) const { return CString((m_folder->Dir() / name).wstring().c_str()); }
    // A drawing saved as name with a rectangle at x (and a serial text when
    // asked, or a text of the parts given), left open.
    COrvCADDoc* SaveDrawing(const char* name, float x, bool serial = false, const VARTEXT_PAR* parts = nullptr)
    {
        auto* doc = dynamic_cast<COrvCADDoc*>(m_drawings->OpenDocumentFile(nullptr));
        if (!doc)
            return nullptr;
        doc->AddShape(std::make_unique<CRectangle>(Gdiplus::RectF(x, 10.0f, 10.0f, 10.0f)));
        if (serial) {
            VARTEXT_PAR vp;
            vp.nMode = 1;
            auto sn = std::make_unique<TEXT_SN_PAR>();
            sn->llStart = sn->llCurrent = 98;
            sn->nDigits = 3;
            vp.AddPart(std::move(sn));
            auto text = std::make_unique<CFonts>();
            text->SetFonts(L"", 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), vp);
            doc->AddShape(std::move(text));
        }
        if (parts) {
            auto text = std::make_unique<CFonts>();
            text->SetFonts(L"", 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), *parts);
            doc->AddShape(std::move(text));
        }
        if (!doc->OnSaveDocument(PathOf(name)))
            return nullptr;
        doc->SetPathName(PathOf(name), FALSE);
        doc->SetModifiedFlag(FALSE);
        m_mgr->AssocDocToDev(doc->GetPathName(), m_id);
        return doc;
    }
    COrvCADDoc* OpenDoc(const CString& path) const
    {
        for (CDocument* d : m_frame->GetAllDocs())
            if (d->GetPathName() == path)
                return dynamic_cast<COrvCADDoc*>(d);
        return nullptr;
    }
    void Click(CDialog* d, int id) { static_cast<CButton*>(d->GetDlgItem(id))->Click(); }
};

// Cancel leaves the sets and the file as they were, also after OK was
// refused for a value out of range; OK writes both axes' 23 keys into the
// set's section and saves the file.
TEST_F(MainFrameMarkRunCmdsTest, AxisOkWritesBothAxisBlocksAndCancelLeavesTheFile)
{
    ASSERT_NO_FATAL_FAILURE(ShowDrawing());
    const std::string before = ReadBytes(ConfigFile("ZdcPar.cfg"));
    const int ppr = 3000 + 3, timeout = 3000 + 15;
    kvt::SetModalDialogHook([&](CDialog* d) {
        ASSERT_NE(nullptr, dynamic_cast<CDlgAxisCfg*>(d));
        d->SetDlgItemText(ppr, L"0");  // out of range for an enabled axis
        Click(d, IDOK);
        EXPECT_FALSE(d->IsEnded());
        Click(d, IDCANCEL);
    });
    m_frame->SendMessage(WM_COMMAND, ID_AXIS_MOVE_TEST, 0);
    EXPECT_EQ(std::vector<std::wstring>{L"IDS_AXISCFG_RANGE"}, m_boxes);
    EXPECT_EQ(before, ReadBytes(ConfigFile("ZdcPar.cfg")));
    EXPECT_EQ(1000, m_mgr->GetZdcParByIndex(0)->axis[0].wPPR);

    kvt::SetModalDialogHook([&](CDialog* d) {
        d->SetDlgItemText(ppr, L"4000");
        d->SetDlgItemText(timeout, L"2");
        Click(d, IDOK);
    });
    m_frame->SendMessage(WM_COMMAND, ID_AXIS_MOVE_TEST, 0);
    EXPECT_EQ(4000, m_mgr->GetZdcParByIndex(0)->axis[0].wPPR);
    const std::string after = ReadBytes(ConfigFile("ZdcPar.cfg"));
    EXPECT_NE(std::string::npos, after.find("EAX_PPR0=4.000000e+03"));
    EXPECT_NE(std::string::npos, after.find("EAX_TIMEOUT0=2\r\n"));
    EXPECT_NE(std::string::npos, after.find("EAX_ENABLE1=0"));
    size_t keys = 0;
    for (size_t at = after.find("\nEAX_"); at != std::string::npos; at = after.find("\nEAX_", at + 1))
        ++keys;
    EXPECT_EQ(46u, keys) << "23 keys of each axis";
}

// Cancel at the save prompt of a changed drawing ends both commands before
// their dialogs; the marking dialog's multi-document flag comes back.
TEST_F(MainFrameMarkRunCmdsTest, CancelAtTheSavePromptEndsTheCommand)
{
    ASSERT_NO_FATAL_FAILURE(ShowDrawing());
    m_doc->AddShape(std::make_unique<CRectangle>(Gdiplus::RectF(0, 10, 10, 10)));
    m_doc->SetModifiedFlag(TRUE);
    CDlgMarkMcd* mcd = m_frame->GetMarkMcdDlg();
    mcd->m_bMultiDoc = 1;
    int dialogs = 0;
    kvt::SetModalDialogHook([&](CDialog*) { ++dialogs; });
    for (UINT id : {ID_MARK_FILES, ID_MARK_MOVE}) {
        m_boxes.clear();
        m_answers = {IDCANCEL};
        m_frame->SendMessage(WM_COMMAND, id, 0);
        EXPECT_EQ(0, dialogs) << id;
        EXPECT_EQ(1u, m_boxes.size()) << id;
        EXPECT_TRUE(m_doc->IsModified()) << id;
    }
    EXPECT_EQ(1, mcd->m_bMultiDoc);
}

// The open drawings with files and one more file are marked in order with
// their counts; the file whose serial number stepped is saved and, being
// open, closed and opened again; the other drawing keeps its tab active.
TEST_F(MainFrameMarkRunCmdsTest, FilesMarkMarksEachFileAndReopensTheChangedOne)
{
    ASSERT_NO_FATAL_FAILURE(ShowDrawing());
    COrvCADDoc* serial = SaveDrawing("serial.qdxx", 0.0f, true);
    COrvCADDoc* plain = SaveDrawing("plain.qdxx", 20.0f);
    COrvCADDoc* other = SaveDrawing("other.qdxx", 40.0f);
    ASSERT_TRUE(serial && plain && other);
    other->OnCloseDocument();
    const std::vector<CDocument*> docs = m_frame->GetAllDocs();
    const auto plainTab = std::find(docs.begin(), docs.end(), plain) - docs.begin();
    m_frame->ActivateDocTab(int(plainTab));
    kvt::PumpMessages();
    ASSERT_EQ(plain, m_frame->GetActiveDoc());
    const std::string serialBefore = ReadBytes(m_folder->Dir() / "serial.qdxx");
    const std::string plainBefore = ReadBytes(m_folder->Dir() / "plain.qdxx");

    std::vector<int> marked;
    std::vector<CString> changed;
    int cardMarks = -1;
    kvt::SetModalDialogHook([&](CDialog* d) {
        auto* dlg = dynamic_cast<CDlgFilesMark*>(d);
        ASSERT_NE(nullptr, dlg);
        ASSERT_EQ((std::vector<CString>{PathOf("serial.qdxx"), PathOf("plain.qdxx")}), dlg->GetFileList());
        ASSERT_TRUE(dlg->AddFile(PathOf("other.qdxx")));
        EXPECT_FALSE(dlg->AddFile(PathOf("other.qdxx"))) << "listed once";
        ASSERT_TRUE(dlg->SetFileCount(0, 2));
        ASSERT_TRUE(dlg->StartMarking());
        EXPECT_TRUE(Pump([&] { return !dlg->IsMarking(); }));
        for (const auto& r : dlg->GetRows())
            marked.push_back(r.nMarked);
        changed = dlg->GetChangedFiles();
        cardMarks = m_mgr->GetMarkCount(m_id);
        EXPECT_EQ(CString(L"IDS_FILESMARK_DONE"), dlg->GetStatusText());
        Click(d, IDCANCEL);
    });
    m_frame->SendMessage(WM_COMMAND, ID_MARK_FILES, 0);
    EXPECT_EQ((std::vector<int>{2, 1, 1}), marked);
    EXPECT_EQ(4, cardMarks);
    EXPECT_EQ(std::vector<CString>{PathOf("serial.qdxx")}, changed);
    EXPECT_NE(serialBefore, ReadBytes(m_folder->Dir() / "serial.qdxx"));
    EXPECT_EQ(plainBefore, ReadBytes(m_folder->Dir() / "plain.qdxx"));
    // The last file marked is on the card's record: other.qdxx's square.
    double minX = 1e9;
    for (const tagMarkVector& v : m_card->GetLastVectors())
        if (v.bLaserOn)
            minX = std::min(minX, v.x);
    EXPECT_NEAR(40.0, minX, 0.01);

    // The open window shows what the next mark writes: two marks stepped 098.
    COrvCADDoc* reopened = OpenDoc(PathOf("serial.qdxx"));
    ASSERT_NE(nullptr, reopened);
    CFonts* text = nullptr;
    for (CBaseShape* s : reopened->GetShapeVector())
        text = text ? text : dynamic_cast<CFonts*>(s);
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(CString(L"100"), text->GetShownText());
    EXPECT_EQ(plain, OpenDoc(PathOf("plain.qdxx"))) << "an unchanged file stays open";
    EXPECT_EQ(plain, m_frame->GetActiveDoc()) << "its tab is active again";
    EXPECT_EQ(nullptr, OpenDoc(PathOf("other.qdxx")));
    EXPECT_EQ(0, m_mgr->GetMarkCount(m_id));
}

// A file whose stepped serial cannot be written back ends the run and says
// so: "all files marked" would let the next run mark the same numbers.
TEST_F(MainFrameMarkRunCmdsTest, FilesMarkSaysWhenTheSteppedSerialCannotBeSaved)
{
    ASSERT_NO_FATAL_FAILURE(ShowDrawing());
    COrvCADDoc* serial = SaveDrawing("serial.qdxx", 0.0f, true);
    ASSERT_NE(nullptr, SaveDrawing("plain.qdxx", 20.0f));
    ASSERT_NE(nullptr, serial);
    std::vector<int> marked;
    CString status;
    kvt::SetModalDialogHook([&](CDialog* d) {
        auto* dlg = dynamic_cast<CDlgFilesMark*>(d);
        ASSERT_NE(nullptr, dlg);
        ASSERT_TRUE(dlg->SetFileCount(0, 2));
        ASSERT_TRUE(dlg->StartMarking());
        // Read already; its place taken by a folder, it cannot be written.
        std::filesystem::remove(m_folder->Dir() / "serial.qdxx");
        std::filesystem::create_directories(m_folder->Dir() / "serial.qdxx" / "x");
        EXPECT_TRUE(Pump([&] { return !dlg->IsMarking(); }));
        for (const auto& r : dlg->GetRows())
            marked.push_back(r.nMarked);
        status = dlg->GetStatusText();
        Click(d, IDCANCEL);
    });
    m_frame->SendMessage(WM_COMMAND, ID_MARK_FILES, 0);
    EXPECT_EQ((std::vector<int>{2, 0}), marked) << "the run ends at the file";
    EXPECT_EQ(CString(L"IDS_FILESMARK_SAVE_FAILED"), status);
    std::filesystem::remove_all(m_folder->Dir() / "serial.qdxx");
}

// A run ends as failed, not as stopped, and says why, with nothing counted
// for the file: a file whose text has no line left in its text file is
// refused before the card starts (read from disk, the text reads its line
// again first); a card fault ends the mark as failed.
TEST_F(MainFrameMarkRunCmdsTest, FilesMarkEndsAsFailedForARefusedFileOrACardFault)
{
    ASSERT_NO_FATAL_FAILURE(ShowDrawing());
    std::ofstream(m_folder->Dir() / "lots.txt") << "A1\n";  // line 2 is past the end
    const VARTEXT_PAR lot = kvttest::FileLineTextParts(L"LOT-", PathOf("lots.txt"), L"2");
    ASSERT_NE(nullptr, SaveDrawing("lot.qdxx", 0.0f, false, &lot));
    ASSERT_NE(nullptr, SaveDrawing("plain.qdxx", 20.0f));
    const struct {
        const char* name;
        size_t row;  // the one file marked
        bool fault;
        const wchar_t* why;  // in the status after the failure
    } cases[] = {
        {"text file ran out", 0, false, L"lots.txt"},
        {"card fault", 1, true, L""},
    };
    for (const auto& c : cases) {
        std::vector<int> marked;
        CString status;
        int state = -1;
        kvt::SetModalDialogHook([&](CDialog* d) {
            auto* dlg = dynamic_cast<CDlgFilesMark*>(d);
            ASSERT_NE(nullptr, dlg);
            ASSERT_EQ((std::vector<CString>{PathOf("lot.qdxx"), PathOf("plain.qdxx")}), dlg->GetFileList());
            ASSERT_TRUE(dlg->SetFileCount(1 - c.row, 0));
            m_card->SetFault(c.fault);
            dlg->StartMarking();
            // The mark clock stands still until the card's watch has seen the fault.
            tagMarkerState st;
            for (int i = 0; c.fault && i < 1000 && !(m_mgr->GetMarkState(m_id, st) && st.nState == MARK_STATE_ERROR);
                 ++i) {
                kvt::PumpMessages();
                Sleep(5);
            }
            EXPECT_TRUE(Pump([&] { return !dlg->IsMarking(); })) << c.name;
            for (const auto& r : dlg->GetRows())
                marked.push_back(r.nMarked);
            status = dlg->GetStatusText();
            m_mgr->GetMarkState(m_id, st);
            state = st.nState;
            Click(d, IDCANCEL);
        });
        m_frame->SendMessage(WM_COMMAND, ID_MARK_FILES, 0);
        m_card->SetFault(false);
        EXPECT_EQ((std::vector<int>{0, 0}), marked) << c.name;
        EXPECT_EQ(0, status.Find(L"IDS_FILESMARK_FAILED")) << c.name << ": " << status.GetString();
        EXPECT_NE(-1, status.Find(c.why)) << c.name << ": " << status.GetString();
        EXPECT_EQ(c.fault ? MARK_STATE_ERROR : MARK_STATE_INVALID, state) << c.name;
        EXPECT_EQ(0, m_mgr->GetMarkCount(m_id)) << c.name;
    }
}

// The drawings taking part are marked one after another with the axis
// moved between them and back to the start at the end.
TEST_F(MainFrameMarkRunCmdsTest, MoveMarkMovesTheAxisBetweenTheDrawings)
{
    ASSERT_NO_FATAL_FAILURE(ShowDrawing());
    m_doc->OnCloseDocument();
    ASSERT_NE(nullptr, SaveDrawing("left.qdxx", 0.0f));
    ASSERT_NE(nullptr, SaveDrawing("mid.qdxx", 20.0f));
    ASSERT_NE(nullptr, SaveDrawing("right.qdxx", 40.0f));
    m_card->ClearAxisLog();
    std::vector<bool> marked;
    kvt::SetModalDialogHook([&](CDialog* d) {
        auto* dlg = dynamic_cast<CDlgMoveMark*>(d);
        ASSERT_NE(nullptr, dlg);
        ASSERT_EQ(3u, dlg->GetRows().size());
        d->SetDlgItemText(3404, L"25");
        Click(d, 3405);  // the negative direction
        ASSERT_TRUE(dlg->StartMarking());
        EXPECT_TRUE(Pump([&] { return !dlg->IsMarking(); }));
        for (const auto& r : dlg->GetRows())
            marked.push_back(r.bMarked);
        EXPECT_EQ(CString(L"IDS_MOVEMARK_DONE"), dlg->GetStatusText());
        Click(d, IDCANCEL);
    });
    m_frame->SendMessage(WM_COMMAND, ID_MARK_MOVE, 0);
    EXPECT_EQ((std::vector<bool>{true, true, true}), marked);
    const std::vector<CSimCard::tagAxisStep> log = m_card->GetAxisLog();
    ASSERT_EQ(3u, log.size());
    const double moves[] = {-25.0, -25.0, 50.0}, places[] = {-25.0, -50.0, 0.0};
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(0, log[i].nAxis) << i;
        EXPECT_DOUBLE_EQ(moves[i], log[i].dMove) << i;
        EXPECT_DOUBLE_EQ(places[i], log[i].dPos) << i;
    }
}

// Each command records its code in the view; the repeat command (pick
// first, then again) opens the same dialog once more.
TEST_F(MainFrameMarkRunCmdsTest, TheRepeatCommandOpensTheSameDialogAgain)
{
    ASSERT_NO_FATAL_FAILURE(ShowDrawing());
    auto* view = dynamic_cast<COrvCADView*>(m_frame->GetActiveView());
    ASSERT_NE(nullptr, view);
    for (UINT id : {ID_AXIS_MOVE_TEST, ID_MARK_FILES, ID_MARK_MOVE}) {
        std::vector<UINT> opened;
        kvt::SetModalDialogHook([&](CDialog* d) {
            opened.push_back(d->GetTemplateID());
            Click(d, IDCANCEL);
        });
        m_frame->SendMessage(WM_COMMAND, id, 0);
        const int code = CommandRepeatCode(id);
        ASSERT_GT(code, 0) << id;
        EXPECT_EQ(code, view->m_nLastCmdKind) << id;
        view->OnRepeatCommand();
        view->OnRepeatCommand();
        ASSERT_EQ(2u, opened.size()) << id;
        EXPECT_EQ(opened[0], opened[1]) << id;
    }
}

}  // namespace
