// The image library, scanning, clearing the recent files and the rules of
// their items against a real main window with a drawing in its child frame
// and a temporary program folder. Scans come from SANE's own test scanner,
// enabled through a configuration folder of the test's.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <QImage>
#include <QListWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "Button.h"
#include "ChildFrame.h"
#include "ComboBox.h"
#include "CommandIds.h"
#include "DlgIMGLib.h"
#include "DlgNewImg.h"
#include "DlgNewImgLib.h"
#include "DlgScanSource.h"
#include "Fonts.h"
#include "FrameTestFolder.h"
#include "GroupShape.h"
#include "ImgLibIds.h"
#include "Lang.h"
#include "MainFrame.h"
#include "MsgBox.h"
#include "MultiDocTemplate.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"
#include "ParaMgr.h"
#include "Picture.h"
#include "Rectangle.h"
#include "SerialTextParts.h"
#include "ShapeTypeText.h"
#include "UiThread.h"
#include "WinApp.h"

namespace fs = std::filesystem;

namespace {

std::wstring LangOf(const wchar_t* key)
{
    return CLang::Instance()->GetString(key).str();
}

// SANE's backends keep a few strings of their configuration until the
// process ends and are unloaded under them, so a leak report could not name
// them: what a scan allocates here is left out of it.
void ScanIgnoringSaneLeaks(CMainFrame& frame)
{
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler saneKeepsItsStrings;
#endif
    frame.OnFileScanImage();
}

// The test scanner's reader thread can be stopped by the cancel that ends a
// scan after its last bytes and before it frees its buffer. Kept loaded, the
// backend is named in a leak report, and the leak suppressions pass it over.
void KeepSaneTestBackendLoaded()
{
    void* sane = dlopen("libsane.so.1", RTLD_NOW);
    char dir[4096] = {};
    if (sane && dlinfo(sane, RTLD_DI_ORIGIN, dir) == 0)
        dlopen((std::string(dir) + "/sane/libsane-test.so.1").c_str(), RTLD_NOW | RTLD_NODELETE);
    if (sane)
        dlclose(sane);
}

class MainFrameImgLibTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        KeepSaneTestBackendLoaded();
        kvt::EnsureApplication();
        QStandardPaths::setTestModeEnabled(true);  // the profile stays out of the user's
    }
    void SetUp() override
    {
        m_folder = std::make_unique<FrameTestFolder>("kvt-imglib-");
        kvt::SetMessageBoxHandler([this](const kvt::MessageBoxRequest& r) {
            m_boxes.push_back(r.text);
            return int(IDOK);
        });
        tagSysPar& sys = CParaMgr::Instance()->m_SysPar;
        sys.bDeviceService = 0;
        sys.bDeviceSetupDone = 1;
        auto* drawings = StartFrameTest(m_app, m_frame, L"MainFrameImgLibTest", 116, RUNTIME_CLASS(COrvCADDoc),
                                        RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(COrvCADView));
        ASSERT_NE(nullptr, drawings);
        m_doc = dynamic_cast<COrvCADDoc*>(drawings->OpenDocumentFile(nullptr));
        ASSERT_NE(nullptr, m_doc);
        m_view = dynamic_cast<COrvCADView*>(m_frame->GetActiveView());
        ASSERT_NE(nullptr, m_view);
        m_frame->ShowWindow(SW_SHOW);
        kvt::PumpMessages();
    }
    void TearDown() override
    {
        kvt::SetModalDialogHook({});
        kvt::SetMessageBoxHandler({});
        EndFrameTest(m_app, m_frame);
        m_folder.reset();
        unsetenv("SANE_CONFIG_DIR");
    }
    // Each modal dialog from now on: its name edit gets the next name, then OK.
    void AnswerNames(std::vector<std::wstring> names)
    {
        m_names = std::move(names);
        kvt::SetModalDialogHook([this](CDialog* d) {
            ++m_modals;
            if (m_names.empty())
                return;
            d->SetDlgItemText(IDC_EDIT_IMGLIB_NAME, m_names.front().c_str());
            m_names.erase(m_names.begin());
            static_cast<CButton*>(d->GetDlgItem(IDOK))->Click();
        });
    }
    // SANE reads only the test's configuration: "test" alone, or nothing.
    // The test scanner needs its resolution range from its own file.
    void UseSaneConfig(const char* dllConf)
    {
        ASSERT_TRUE(m_sane.isValid());
        std::ofstream(m_sane.filePath("dll.conf").toStdString()) << dllConf;
        std::ofstream(m_sane.filePath("test.conf").toStdString())
            << "resolution_min 1.0\nresolution_max 1200.0\nresolution_quant 1.0\nresolution 50.0\n";
        setenv("SANE_CONFIG_DIR", m_sane.path().toUtf8().constData(), 1);
    }
    bool Enabled(CDialog* d, int id) { return d->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    void Click(CDialog* d, int id) { static_cast<CButton*>(d->GetDlgItem(id))->Click(); }
    fs::path Lib(const char* name) const { return m_folder->Dir() / "ImgLib" / name; }
    // An entry of the library "Drops" as another program may write it: the
    // shapes' elements and a plain thumbnail.
    void WriteEntry(const std::string& name, const std::string& shapes)
    {
        fs::create_directories(Lib("Drops"));
        std::ofstream(Lib("Drops") / (name + ".xml"))
            << "<?xml version=\"1.0\" encoding=\"gb2312\"?><OrvCAD><Shape>" << shapes << "</Shape></OrvCAD>";
        QImage thumb(90, 90, QImage::Format_RGB32);
        thumb.fill(Qt::white);
        ASSERT_TRUE(thumb.save(QString::fromStdString((Lib("Drops") / (name + ".bmp")).string())));
    }
    static std::string Polygon(const char* radius)
    {
        return std::string("<Polygon angle_diff=\"72\" angle2_diff=\"72\" radius=\"") + radius + "\" radius2=\"" +
               radius + "\" radius_rate=\"1\" radius_rate2=\"1\" border=\"5\"/>";
    }
    static std::string Line(const char* x)
    {
        return std::string("<PolyLine><Point><P x=\"0\" y=\"0\"/><P x=\"") + x + "\" y=\"5\"/></Point></PolyLine>";
    }
    // The image library opened on "Drops", its only library.
    CDlgIMGLib* OpenDrops()
    {
        m_frame->OnImageLibrary();
        CDlgIMGLib* dlg = m_frame->GetImageLibraryDialog();
        return dlg && dlg->GetOpenLibrary() == CString(L"Drops") ? dlg : nullptr;
    }
    // The entry of that name let go over the drawing; what the drop answered.
    bool Drop(CDlgIMGLib* dlg, const std::string& name)
    {
        const auto& entries = dlg->GetEntries();
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [&](const CMyDataInfo& d) { return d.strName == CString(name.c_str()); });
        return it != entries.end() && dlg->DropEntryOn(int(it - entries.begin()), m_view->GetClientWidget());
    }

    std::unique_ptr<FrameTestFolder> m_folder;
    std::unique_ptr<CWinApp> m_app;
    std::unique_ptr<CMainFrame> m_frame;
    COrvCADDoc* m_doc = nullptr;
    COrvCADView* m_view = nullptr;
    std::vector<std::wstring> m_boxes;
    std::vector<std::wstring> m_names;
    int m_modals = 0;
    QTemporaryDir m_sane;
};

}  // namespace

// A user makes a library, keeps the selection in it, drags the entry onto
// the drawing, and deletes the entry and the library; names that would leave
// the library folder and names taken already are refused with their message.
TEST_F(MainFrameImgLibTest, KeepShapesInALibraryAndDragThemBack)
{
    m_frame->OnImageLibrary();
    CDlgIMGLib* dlg = m_frame->GetImageLibraryDialog();
    ASSERT_NE(nullptr, dlg);
    ASSERT_TRUE(dlg->IsWindowVisible());
    EXPECT_TRUE(dlg->GetLibraries().empty());
    EXPECT_FALSE(Enabled(dlg, IDC_BUTTON_ADDIMG));

    AnswerNames({L"../Escaped", L"Logos", L"Logos"});
    Click(dlg, IDC_BUTTON_NEWLIB);  // refused, the dialog ends unanswered
    Click(dlg, IDC_BUTTON_NEWLIB);
    Click(dlg, IDC_BUTTON_NEWLIB);  // taken
    ASSERT_EQ(2u, m_boxes.size());
    EXPECT_EQ(LangOf(L"IDS_IMGLIB_BAD_NAME"), m_boxes[0]);
    EXPECT_EQ(LangOf(L"MSG_GALLERY_EXIST_AGAIN") + L"Logos", m_boxes[1]);
    EXPECT_FALSE(fs::exists(m_folder->Dir() / "Escaped"));
    ASSERT_EQ(std::vector<CString>{CString(L"Logos")}, dlg->GetLibraries());
    EXPECT_EQ(CString(L"Logos"), dlg->GetOpenLibrary());
    EXPECT_TRUE(Enabled(dlg, IDC_BUTTON_ADDIMG));

    // Nothing selected: said, and no name asked.
    m_boxes.clear();
    m_modals = 0;
    Click(dlg, IDC_BUTTON_ADDIMG);
    EXPECT_EQ(std::vector<std::wstring>{LangOf(L"IDC_STATIC_SELECT_GRAPHIC_SAVE")}, m_boxes);
    EXPECT_EQ(0, m_modals);

    auto* rect = new CRectangle(Gdiplus::RectF(0, 20, 40, 20));
    m_doc->AddShape(std::unique_ptr<CBaseShape>(rect));
    m_doc->SelectShape(rect, false);
    m_boxes.clear();
    AnswerNames({L"box", L"box"});
    Click(dlg, IDC_BUTTON_ADDIMG);
    EXPECT_TRUE(fs::exists(Lib("Logos") / "box.bmp"));
    EXPECT_TRUE(fs::exists(Lib("Logos") / "box.xml"));
    ASSERT_EQ(1u, dlg->GetEntries().size());
    ASSERT_EQ(1, dlg->GetEntryList()->count());
    EXPECT_EQ(QSize(90, 90), QPixmap(QString::fromStdWString(dlg->GetEntries()[0].strThumbPath.str())).size());
    Click(dlg, IDC_BUTTON_ADDIMG);
    EXPECT_EQ(std::vector<std::wstring>{LangOf(L"IDS_HAVEIMG_TIP")}, m_boxes);

    // Let go anywhere but on the drawing: nothing; on it: the shape comes.
    const size_t shapes = m_doc->GetShapeVector().size();
    EXPECT_FALSE(dlg->DropEntryOn(0, dlg->GetEntryList()));
    EXPECT_EQ(shapes, m_doc->GetShapeVector().size());
    EXPECT_TRUE(dlg->DropEntryOn(0, m_view->GetClientWidget()));
    ASSERT_EQ(shapes + 1, m_doc->GetShapeVector().size());
    EXPECT_EQ(CAD_SHAPE_RECTANGLE, m_doc->GetShapeVector().back()->GetShapeKind());
    EXPECT_NEAR(40, m_doc->GetShapeVector().back()->GetRectangle().Width, 1e-3);

    // Deleting the entry keeps its drawing; deleting the library takes all.
    dlg->SelectEntry(0);
    ASSERT_TRUE(Enabled(dlg, IDC_BUTTON_DELIMG));
    Click(dlg, IDC_BUTTON_DELIMG);
    EXPECT_FALSE(fs::exists(Lib("Logos") / "box.bmp"));
    EXPECT_TRUE(fs::exists(Lib("Logos") / "box.xml"));
    EXPECT_TRUE(dlg->GetEntries().empty());
    EXPECT_FALSE(Enabled(dlg, IDC_BUTTON_DELIMG));
    Click(dlg, IDC_BUTTON_DELLIB);
    EXPECT_FALSE(fs::exists(Lib("Logos")));
    EXPECT_TRUE(dlg->GetLibraries().empty());

    // The command shows the same window again.
    dlg->ShowWindow(SW_HIDE);
    m_frame->OnImageLibrary();
    EXPECT_EQ(dlg, m_frame->GetImageLibraryDialog());
    EXPECT_TRUE(dlg->IsWindowVisible());
}

// Links planted in a library's folder are never written through, dangling or
// not: the entry is refused before anything is written. Shapes an entry
// cannot hold are named first, and nothing is written either.
TEST_F(MainFrameImgLibTest, AddSelectionWritesNoLinkAndNamesWhatItCannotKeep)
{
    m_frame->OnImageLibrary();
    CDlgIMGLib* dlg = m_frame->GetImageLibraryDialog();
    ASSERT_NE(nullptr, dlg);
    AnswerNames({L"Logos"});
    Click(dlg, IDC_BUTTON_NEWLIB);
    ASSERT_TRUE(fs::is_directory(Lib("Logos")));
    auto* rect = new CRectangle(Gdiplus::RectF(0, 20, 40, 20));
    m_doc->AddShape(std::unique_ptr<CBaseShape>(rect));
    m_doc->SelectShape(rect, false);

    const fs::path outside = m_folder->Dir() / "outside.txt";
    std::ofstream(outside) << "keep me";
    fs::create_symlink(outside, Lib("Logos") / "e.xml");
    fs::create_symlink(m_folder->Dir() / "planted.bmp", Lib("Logos") / "f.bmp");  // dangling
    fs::create_directory(Lib("Logos") / "g.xml");
    for (const wchar_t* name : {L"e", L"f", L"g"}) {
        m_boxes.clear();
        AnswerNames({name});
        Click(dlg, IDC_BUTTON_ADDIMG);
        const std::wstring ext = std::wstring(name) == L"f" ? L".bmp" : L".xml";
        const CString path = CString((Lib("Logos") / name).wstring().c_str()) + ext.c_str();
        ASSERT_EQ(1u, m_boxes.size()) << kvt::WideToUtf8Str(name);
        EXPECT_EQ(LangOf(L"IDS_IMGLIB_NOT_FILE") + L"\n" + path.GetString(), m_boxes[0]);
    }
    std::ifstream in(outside);
    EXPECT_EQ("keep me", std::string(std::istreambuf_iterator<char>(in), {}));
    EXPECT_FALSE(fs::exists(m_folder->Dir() / "planted.bmp"));
    EXPECT_FALSE(fs::exists(Lib("Logos") / "e.bmp"));
    EXPECT_FALSE(fs::exists(Lib("Logos") / "f.xml"));
    EXPECT_TRUE(dlg->GetEntries().empty());

    // A picture beside the rectangle: named, nothing written.
    auto* pic = new CPicture;
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::black);
    pic->SetImage(img, Gdiplus::RectF(50, 4, 4, 4));
    m_doc->AddShape(std::unique_ptr<CBaseShape>(pic));
    m_doc->SelectShape(pic, false);
    m_boxes.clear();
    AnswerNames({L"h"});
    Click(dlg, IDC_BUTTON_ADDIMG);
    EXPECT_EQ(std::vector<std::wstring>{LangOf(L"IDS_IMGLIB_CANNOT_KEEP") + L"\n" + ShapeTypeText(pic).str()}, m_boxes);
    EXPECT_FALSE(fs::exists(Lib("Logos") / "h.xml"));
    EXPECT_FALSE(fs::exists(Lib("Logos") / "h.bmp"));

    // The rectangle alone is kept, each file a plain one.
    m_doc->ClearSelection();
    m_doc->SelectShape(rect, false);
    m_boxes.clear();
    AnswerNames({L"h"});
    Click(dlg, IDC_BUTTON_ADDIMG);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Lib("Logos") / "h.xml")));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Lib("Logos") / "h.bmp")));
    EXPECT_EQ(1u, dlg->GetEntries().size());
}

// A variable text would come back as the text it shows now, marked the same
// every time: it is refused by name as the kinds an entry cannot hold are,
// alone or inside a group, and nothing is written; a plain text is kept.
TEST_F(MainFrameImgLibTest, AVariableTextIsRefusedByName)
{
    m_frame->OnImageLibrary();
    CDlgIMGLib* dlg = m_frame->GetImageLibraryDialog();
    ASSERT_NE(nullptr, dlg);
    AnswerNames({L"Parts"});
    Click(dlg, IDC_BUTTON_NEWLIB);
    auto text = [](bool variable) {
        const VARTEXT_PAR vp = variable ? kvttest::SerialTextParts(L"SN-", 7, 3) : VARTEXT_PAR();
        auto* t = new CFonts;
        FONTS_PAR fp;
        fp.dHeight = 5;
        t->SetFonts(L"SN-007", 0, L"DejaVu Sans", fp, CODEBAR_PAR(), vp);
        return t;
    };
    auto grouped = [](CBaseShape* inner) {
        auto* g = new CGroupShape;
        g->AddChild(new CRectangle(Gdiplus::RectF(0, 20, 40, 20)));
        g->AddChild(inner);
        return g;
    };
    const std::wstring refused = LangOf(L"IDS_IMGLIB_CANNOT_KEEP") + L"\n" + LangOf(L"IDS_PROP_VARTEXT");
    const struct {
        const wchar_t* name;
        std::function<CBaseShape*()> make;
        bool kept;
    } cases[] = {
        {L"serial", [&] { return text(true); }, false},
        {L"grouped", [&] { return grouped(text(true)); }, false},
        {L"plain", [&] { return text(false); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(kvt::WideToUtf8Str(c.name));
        CBaseShape* shape = c.make();
        m_doc->AddShape(std::unique_ptr<CBaseShape>(shape));
        m_doc->ClearSelection();
        m_doc->SelectShape(shape, false);
        m_boxes.clear();
        AnswerNames({c.name});
        Click(dlg, IDC_BUTTON_ADDIMG);
        const fs::path xml = Lib("Parts") / (std::wstring(c.name) + L".xml");
        const fs::path bmp = Lib("Parts") / (std::wstring(c.name) + L".bmp");
        EXPECT_EQ(c.kept, fs::exists(xml));
        EXPECT_EQ(c.kept, fs::exists(bmp));
        EXPECT_EQ(c.kept ? std::vector<std::wstring>{} : std::vector<std::wstring>{refused}, m_boxes);
    }
    EXPECT_EQ(1u, dlg->GetEntries().size());
}

// Entries the user drops onto the drawing: one reaching farther than the
// vector readers' bound (10 km), anywhere in it, is refused whole with the
// entry named, nothing placed and nothing to undo; within the bound each
// shape comes with finite bounds.
TEST_F(MainFrameImgLibTest, AnEntryBeyondTenKilometresIsRefusedWhole)
{
    const std::string kept = "<Group>" + Line("10") + Line("20") + "</Group>" + Polygon("5") +
                             "<Filled><PARAMS NAME=\"f\" KEEPSEPERATE=\"0\" OUTLINE=\"1\" OUTLINEFIRST=\"1\"/>" +
                             Line("-10000000") + "</Filled><Point x=\"3\" y=\"4\"/>";
    const struct {
        std::string name, shapes;
        bool placed;
    } cases[] = {
        {"a radius 1e39", Polygon("1e39"), false},
        {"b radius 3e38", Polygon("3e38"), false},
        {"c just beyond", Line("10000001"), false},
        {"d far in a group", Line("1") + "<Group>" + Line("2") + Line("-1e8") + "</Group>", false},
        {"e far in a filled shape", "<Filled>" + Line("5") + Polygon("2e7") + "</Filled>", false},
        {"f within", kept, true},
    };
    for (const auto& c : cases)
        WriteEntry(c.name, c.shapes);
    CDlgIMGLib* dlg = OpenDrops();
    ASSERT_NE(nullptr, dlg);
    CString tooFar;
    tooFar.Format(CLang::Instance()->GetString(L"IDS_IMGLIB_TOO_FAR").GetString(), 10);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CBaseShape*> before = m_doc->GetShapeVector();
        const size_t undo = m_doc->GetCore()->GetUndoCount();
        m_boxes.clear();
        EXPECT_EQ(c.placed, Drop(dlg, c.name));
        if (c.placed) {
            EXPECT_TRUE(m_boxes.empty());
            ASSERT_EQ(before.size() + 4, m_doc->GetShapeVector().size());
            for (CBaseShape* s : m_doc->GetShapeVector()) {
                const Gdiplus::RectF r = s->GetRectangle();
                EXPECT_TRUE(std::isfinite(r.X) && std::isfinite(r.Y) && std::isfinite(r.Width) &&
                            std::isfinite(r.Height));
            }
            continue;
        }
        EXPECT_EQ(before, m_doc->GetShapeVector());
        EXPECT_EQ(undo, m_doc->GetCore()->GetUndoCount());
        const fs::path xml = Lib("Drops") / (c.name + ".xml");
        EXPECT_EQ(std::vector<std::wstring>{tooFar.str() + L"\n" + xml.wstring()}, m_boxes);
    }
}

// A dropped entry is one undo step, however many shapes it holds: the
// frame's Undo takes out exactly what it placed, Redo puts the same shapes
// back in their places. The entry is placed whole, its layout kept.
TEST_F(MainFrameImgLibTest, ADroppedEntryIsOneUndoStep)
{
    std::string dots;
    for (int i = 0; i < 3000; ++i)
        dots += "<Point x=\"" + std::to_string(i % 60) + "\" y=\"" + std::to_string(i / 60) + "\"/>";
    WriteEntry("mixed",
               "<Group>" + Line("10") + Line("20") + "</Group>" + Polygon("5") + "<Filled>" + Line("7") + "</Filled>");
    WriteEntry("dots", dots);
    CDlgIMGLib* dlg = OpenDrops();
    ASSERT_NE(nullptr, dlg);
    auto* kept = new CRectangle(Gdiplus::RectF(0, 20, 40, 20));
    m_doc->AddShape(std::unique_ptr<CBaseShape>(kept));
    for (const auto& [name, count] : {std::pair<std::string, size_t>{"mixed", 3}, {"dots", 3000}}) {
        SCOPED_TRACE(name);
        const std::vector<CBaseShape*> before = m_doc->GetShapeVector();
        const size_t undo = m_doc->GetCore()->GetUndoCount();
        ASSERT_TRUE(Drop(dlg, name));
        const std::vector<CBaseShape*> after = m_doc->GetShapeVector();
        ASSERT_EQ(before.size() + count, after.size());
        EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
        EXPECT_EQ(undo + 1, m_doc->GetCore()->GetUndoCount());
        m_frame->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
        EXPECT_EQ(before, m_doc->GetShapeVector());
        m_frame->SendMessage(WM_COMMAND, ID_EDIT_REDO, 0);
        EXPECT_EQ(after, m_doc->GetShapeVector());
    }
    EXPECT_TRUE(m_boxes.empty());
    // The dots keep their layout (60 by 50 of them, 1 mm apart), none
    // moved onto another.
    const std::vector<CBaseShape*>& all = m_doc->GetShapeVector();
    float left = FLT_MAX, right = -FLT_MAX, top = -FLT_MAX, bottom = FLT_MAX;
    for (auto it = all.end() - 3000; it != all.end(); ++it) {
        const Gdiplus::RectF r = (*it)->GetRectangle();
        left = std::min(left, r.X);
        right = std::max(right, r.X + r.Width);
        top = std::max(top, r.Y);
        bottom = std::min(bottom, r.Y - r.Height);
    }
    EXPECT_NEAR(59, right - left, 1e-3);
    EXPECT_NEAR(49, top - bottom, 1e-3);
}

// A scan from SANE's test scanner becomes one selected picture of the
// scanned size, one undo step; cancelling the settings adds nothing.
TEST_F(MainFrameImgLibTest, ScanFromTheTestScanner)
{
    UseSaneConfig("test\n");
    int shown = 0;
    bool accept = false;
    kvt::SetModalDialogHook([&](CDialog* d) {
        auto* scan = dynamic_cast<CDlgScanSource*>(d);
        ASSERT_NE(nullptr, scan);
        ++shown;
        auto* sources = static_cast<CComboBox*>(d->GetDlgItem(IDC_COMBO_SCAN_SOURCE));
        EXPECT_GE(sources->GetCount(), 1);
        d->SetDlgItemText(IDC_EDIT_SCAN_DPI, L"25");
        if (accept)
            static_cast<CButton*>(d->GetDlgItem(IDOK))->Click();
    });
    ScanIgnoringSaneLeaks(*m_frame);
    if (!m_boxes.empty() && m_boxes[0] == LangOf(L"IDS_SCAN_NO_DEVICE"))
        GTEST_SKIP() << "SANE's test backend is not installed";
    EXPECT_EQ(1, shown);
    EXPECT_TRUE(m_doc->GetShapeVector().empty());
    EXPECT_TRUE(m_boxes.empty());

    accept = true;
    ScanIgnoringSaneLeaks(*m_frame);
    EXPECT_TRUE(m_boxes.empty()) << (m_boxes.empty() ? "" : QString::fromStdWString(m_boxes[0]).toStdString());
    ASSERT_EQ(1u, m_doc->GetShapeVector().size());
    auto* pic = dynamic_cast<CPicture*>(m_doc->GetShapeVector()[0]);
    ASSERT_NE(nullptr, pic);
    EXPECT_TRUE(pic->IsSelected());
    EXPECT_FALSE(pic->GetImage().isNull());
    // The test scanner's 80 mm width at the 25 dpi chosen.
    EXPECT_NEAR(79, pic->GetImage().width(), 1);
    EXPECT_NEAR(80, pic->GetRectangle().Width, 1);
    EXPECT_EQ(1u, m_doc->GetCore()->GetUndoCount());
    ASSERT_TRUE(m_doc->OnEditUndo());
    EXPECT_TRUE(m_doc->GetShapeVector().empty());
}

// Without the library, without a scanner and with an image that cannot be
// used, the user is told and the drawing stays as it was.
TEST_F(MainFrameImgLibTest, ScanningSaysWhatIsMissing)
{
    m_frame->UnloadTwain();
    CTwain::SetTwainLibraryName("libkvt-no-such-scanner.so");
    ScanIgnoringSaneLeaks(*m_frame);
    CTwain::SetTwainLibraryName("libsane.so.1");
    UseSaneConfig("");
    ScanIgnoringSaneLeaks(*m_frame);
    EXPECT_FALSE(m_frame->InsertScannedImage(QImage(), 8));
    EXPECT_EQ((std::vector<std::wstring>{LangOf(L"IDS_SCAN_NO_SANE"), LangOf(L"IDS_SCAN_NO_DEVICE"),
                                         LangOf(L"IDS_SCAN_BAD_IMAGE")}),
              m_boxes);
    EXPECT_TRUE(m_doc->GetShapeVector().empty());
    EXPECT_FALSE(m_doc->IsAbleToUndo());
}

// Clearing the recent files empties the list and its profile, whatever
// its length; the items keep their rules.
TEST_F(MainFrameImgLibTest, ClearRecentFilesAndTheItemsRules)
{
    m_app->LoadStdProfileSettings(4);
    for (const wchar_t* p : {L"/tmp/a.qdxx", L"/tmp/b.qdxx", L"/tmp/a.qdxx"})
        m_app->AddToRecentFileList(p);
    ASSERT_EQ((std::vector<CString>{L"/tmp/a.qdxx", L"/tmp/b.qdxx"}), m_app->GetRecentFileList());
    m_frame->OnClearRecentFiles();
    EXPECT_TRUE(m_app->GetRecentFileList().empty());
    m_app->LoadStdProfileSettings(4);
    EXPECT_TRUE(m_app->GetRecentFileList().empty());

    for (UINT id : {ID_FILE_SCANIMAGE, ID_FILE_IMGLIB, ID_FILE_CLEAN_RECENT}) {
        CCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(m_frame.get(), TRUE);
        EXPECT_TRUE(ui.m_bEnabled) << id;
    }
}
