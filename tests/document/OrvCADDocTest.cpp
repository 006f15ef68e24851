#include "OrvCADDoc.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <map>

#include "Circle.h"
#include "DocFileKind.h"
#include "DocFixture.h"
#include "DocFrameLink.h"
#include "GroupShape.h"
#include "Lang.h"
#include "MsgBox.h"
#include "ParaMgr.h"
#include "Points.h"
#include "Rectangle.h"
#include "UndoRecords.h"
#include "VectorPreview.h"

// Every edit makes one undo step that names only what it changed; undo back
// to the start and redo to the end pass through the same states.
TEST_F(DocFixture, EditingSessionUndoesAndRedoesStepByStep)
{
    AddGrid();
    const std::vector<CBaseShape*> all = m_doc.GetShapeVector();
    std::vector<Snapshot> states{Take(m_doc)};
    struct Step {
        const char* what;
        std::function<void()> run;
    };
    const std::vector<Step> steps = {
        {"select by rectangle, move",
         [&] {
             // Right to left: everything the rectangle touches (the top row).
             EXPECT_EQ(3, m_doc.SelectInRect({55, 52}, {-5, 45}));
             m_doc.MoveSelection(5, -2, true);
         }},
        {"pick at a point, rotate",
         [&] {
             m_doc.ClearSelection();
             ASSERT_TRUE(m_doc.PickAtPoint({100, 5}));
             EXPECT_EQ(all[6], m_doc.GetCurShape());
             m_doc.SelectShape(all[0], false);
             tagPOINTF c{0, 0};
             m_doc.RotateSelection(30, c, true);
         }},
        {"resize",
         [&] {
             m_doc.ResizeSelection({0, 0}, 2, 0.5, true);
         }},
        {"mirror",
         [&] {
             m_doc.MirrorSelection({10, 10}, 1, false, true);
         }},
        {"mirror with a kept copy",
         [&] {
             m_doc.MirrorSelection({0, 0}, 2, true, true);
         }},
        {"align left",
         [&] {
             m_doc.ClearSelection();
             for (int i : {3, 4, 5})
                 m_doc.SelectShape(all[i], false);
             m_doc.m_pPrevShape = nullptr;
             m_doc.AlignSelection(0);
         }},
        {"distribute",
         [&] {
             m_doc.ClearSelection();
             all[4]->Move(0, 0);
             for (int i : {0, 1, 2})
                 m_doc.SelectShape(all[i], false);
             ASSERT_TRUE(m_doc.DistributeSelection(8));
         }},
        {"lock one, move the rest",
         [&] {
             m_doc.ClearSelection();
             m_doc.SelectShape(all[1], false);
             m_doc.SetSelectionLock(true);
             m_doc.SelectShape(all[2], false);
             m_doc.MoveSelection(1, 1, true);
         }},
        {"reorder left to right",
         [&] {
             m_doc.UnlockAll();
             m_doc.SelectAll();
             ASSERT_TRUE(m_doc.SortSelectionByDirection(1, 0.4));
         }},
        {"nudge", [&] { m_doc.NudgeSelection(3, true); }},
        {"delete",
         [&] {
             m_doc.ClearSelection();
             m_doc.SelectShape(all[5], false);
             m_doc.DeleteSelected();
         }},
        {"copy and paste",
         [&] {
             m_doc.SelectShape(all[3], false);
             m_doc.CopyToClipboard();
             m_doc.PasteFromClipboard();
         }},
    };
    for (const Step& step : steps) {
        const size_t before = m_doc.GetCore()->GetUndoCount();
        step.run();
        EXPECT_EQ(before + 1, m_doc.GetCore()->GetUndoCount()) << step.what << " makes one undo step";
        states.push_back(Take(m_doc));
    }
    for (size_t i = steps.size(); i-- > 0;) {
        ASSERT_TRUE(m_doc.OnEditUndo()) << steps[i].what;
        ExpectSame(states[i], Take(m_doc), std::string("undo of ") + steps[i].what);
    }
    EXPECT_FALSE(m_doc.IsAbleToUndo());
    for (size_t i = 0; i < steps.size(); ++i) {
        ASSERT_TRUE(m_doc.OnEditRedo()) << steps[i].what;
        ExpectSame(states[i + 1], Take(m_doc), std::string("redo of ") + steps[i].what);
    }
}

// A record of a structural edit keeps only the shapes it changed, however
// long the list.
TEST_F(DocFixture, DeletionRecordHoldsOnlyTheDeletedShape)
{
    for (int i = 0; i < 200; ++i)
        Add(new CRectangle(Gdiplus::RectF(float(i), 0, 1, 1)));
    CBaseShape* victim = m_doc.GetShapeVector()[57];
    m_doc.SelectShape(victim, false);
    m_doc.DeleteSelected();
    // A later record completes the first.
    m_doc.SelectShape(m_doc.GetShapeVector()[0], false);
    m_doc.MoveSelection(1, 0, true);
    ASSERT_TRUE(m_doc.OnEditUndo());
    ASSERT_TRUE(m_doc.OnEditUndo());
    EXPECT_EQ(victim, m_doc.GetShapeVector()[57]);
    EXPECT_EQ(200u, m_doc.GetShapeVector().size());
    ASSERT_TRUE(m_doc.OnEditRedo());
    EXPECT_EQ(199u, m_doc.GetShapeVector().size());
}

// Deleting a shape with linked shapes takes them out too (locked ones as
// well), and undo puts everything back in its place.
TEST_F(DocFixture, DeleteTakesLinkedShapesAndUndoRestoresTheOrder)
{
    CBaseShape* a = Add(new CRectangle(Gdiplus::RectF(0, 10, 5, 5)));
    CBaseShape* b = Add(new CRectangle(Gdiplus::RectF(10, 10, 5, 5)));
    CBaseShape* link = Add(new CRectangle(Gdiplus::RectF(20, 10, 5, 5)));
    link->SetLock(true);
    a->m_vecLinkGUID.push_back(link->GetBaseID());
    m_doc.SelectShape(a, false);
    m_doc.DeleteSelected();
    EXPECT_EQ(std::vector<CBaseShape*>{b}, m_doc.GetShapeVector());
    EXPECT_EQ(nullptr, m_doc.GetCurShape());
    ASSERT_TRUE(m_doc.OnEditUndo());
    EXPECT_EQ((std::vector<CBaseShape*>{a, b, link}), m_doc.GetShapeVector());
}

// A locked shape with a master moves nothing of its own, but its master
// moves, and undo moves the master back.
TEST_F(DocFixture, MasterMovedWithALockedShapeIsUndone)
{
    CBaseShape* master = Add(new CRectangle(Gdiplus::RectF(0, 10, 5, 5)));
    CBaseShape* locked = Add(new CRectangle(Gdiplus::RectF(10, 10, 5, 5)));
    locked->SetLock(true);
    locked->m_nLinkFlag = 1;
    locked->m_guidMaster = master->GetBaseID();
    m_doc.SelectShape(locked, false);
    const Snapshot start = Take(m_doc);
    m_doc.MoveSelection(3, 0, true);
    EXPECT_NEAR(3, master->GetRectangle().X, 1e-4);
    EXPECT_NEAR(10, locked->GetRectangle().X, 1e-4);
    ASSERT_TRUE(m_doc.OnEditUndo());
    ExpectSame(start, Take(m_doc), "undo");
}

TEST_F(DocFixture, SaveAndReopenGiveTheSameDrawing)
{
    AddGrid();
    const CString path = Path("drawing.qdxx");
    m_doc.SetModifiedFlag(TRUE);
    ASSERT_TRUE(m_doc.OnSaveDocument(path));
    EXPECT_FALSE(m_doc.IsModified());
    COrvCADDoc again;
    ASSERT_TRUE(again.OnOpenDocument(path));
    ExpectSame(Take(m_doc), Take(again), "reopened");
    EXPECT_FALSE(again.IsAbleToUndo());
    // An old-format name opens as the new format's name.
    ASSERT_TRUE(QFile::copy(m_dir.filePath("drawing.qdxx"), m_dir.filePath("old.QDX")));
    COrvCADDoc old;
    ASSERT_TRUE(old.OnOpenDocument(Path("old.QDX")));
    old.SetPathName(Path("old.QDX"));
    EXPECT_EQ(Path("old.QDXx"), old.GetPathName());

    // Pens travel with the drawing; a file saved without any takes the system pens.
    m_doc.GetDocParam().GetPenList().resize(3);
    m_doc.GetDocParam().GetPenList()[2].nEnable = 0;
    ASSERT_TRUE(m_doc.OnSaveDocument(path));
    COrvCADDoc pens;
    ASSERT_TRUE(pens.OnOpenDocument(path));
    ASSERT_EQ(3u, pens.GetDocParam().GetPenList().size());
    EXPECT_EQ(0, pens.GetDocParam().GetPenList()[2].nEnable);
    m_doc.GetDocParam().GetPenList().clear();
    ASSERT_TRUE(m_doc.OnSaveDocument(path));
    COrvCADDoc none;
    ASSERT_TRUE(none.OnOpenDocument(path));
    EXPECT_EQ(size_t(CParaMgr::kPenCount), none.GetDocParam().GetPenList().size());
}

// A save that cannot write keeps the old file and the modified flag, and says so.
TEST_F(DocFixture, FailedSaveKeepsTheOldFileAndTheModifiedFlag)
{
    AddGrid();
    const CString path = Path("kept.qdxx");
    ASSERT_TRUE(m_doc.OnSaveDocument(path));
    QFile f(m_dir.filePath("kept.qdxx"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray old = f.readAll();
    f.close();
    for (int i = 0; i < 50; ++i)
        Add(new CRectangle(Gdiplus::RectF(float(i), 0, 1, 1)));
    m_doc.SetModifiedFlag(TRUE);
    // A full disk, as root sees one too: the file size limit.
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = rlim_t(old.size() + 16);
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    const BOOL ok = m_doc.OnSaveDocument(path);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(m_doc.IsModified());
    ASSERT_EQ(1u, m_boxes.size());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(old, f.readAll());
    // No half-written file stays beside it.
    EXPECT_EQ(QStringList{"kept.qdxx"}, QDir(m_dir.path()).entryList(QDir::Files));
}

TEST_F(DocFixture, NewDocumentSkipsNamesOfExistingFiles)
{
    CString taken;
    taken.Format(L"KvtApp%d.qdxx", m_doc.m_nDocID);
    QFile f(m_dir.filePath(QString::fromWCharArray(taken.GetString())));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(m_doc.OnNewDocument());
    EXPECT_NE(Path(QString::fromWCharArray(taken.GetString()).toUtf8().constData()), m_doc.GetPathName());
    EXPECT_TRUE(m_doc.GetTitle().Left(6) == L"KvtApp");
    EXPECT_FALSE(m_doc.IsModified());
}

TEST(DocFileKindTest, FinalExtensionDecidesWithoutRegardToCase)
{
    const std::pair<const wchar_t*, DOC_FILE_KIND> cases[] = {
        {L"/a/part.qdx", DOCFILE_NATIVE},   {L"/a/part.QDXX", DOCFILE_NATIVE},
        {L"/a/LOGO.DXF", DOCFILE_VECTOR},   {L"/a.dxf/logo.svg", DOCFILE_VECTOR},
        {L"/a/points.txt", DOCFILE_VECTOR}, {L"/a/x.csv", DOCFILE_UNKNOWN},
        {L"/a.dir/file", DOCFILE_UNKNOWN},  {L"/a/b.qdx.bak", DOCFILE_UNKNOWN},
        {L"/a/board.GTL", DOCFILE_VECTOR},  {L"", DOCFILE_UNKNOWN},
    };
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(kind, GetDocFileKind(path)) << QString::fromWCharArray(path).toStdString();
}

TEST_F(DocFixture, OpeningAnUnknownTypeIsRefusedWithAMessage)
{
    QFile f(m_dir.filePath("notes.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_FALSE(m_doc.OnOpenDocument(Path("notes.csv")));
    EXPECT_EQ(1u, m_boxes.size());
}

// Export bytes: header line, the shapes' output, the trailer without a line end.
TEST_F(DocFixture, EmptyExportsAreHeaderAndTrailer)
{
    for (const auto& [gcode, want] :
         {std::pair{true, QByteArray("%%\r\nM02")}, std::pair{false, QByteArray("IN;\r\nSP0;")}}) {
        const CString path = Path(gcode ? "out.cnc" : "out.plt");
        ASSERT_EQ(0, gcode ? m_doc.ExportGCode(path) : m_doc.ExportPlt(path));
        QFile f(QString::fromWCharArray(path.GetString()));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(want, f.readAll());
    }
    EXPECT_EQ(-1, m_doc.ExportGCode(Path("missing/folder/out.cnc")));
    EXPECT_EQ(1u, m_boxes.size());
}

// An export that cannot be written (a full disk: the file size limit) keeps
// the file it was to replace and leaves no half-written one.
TEST_F(DocFixture, FailedExportKeepsTheOldFile)
{
    for (int i = 0; i < 50; ++i)
        Add(new CRectangle(Gdiplus::RectF(float(i), 0, 1, 1)));
    for (const char* name : {"old.cnc", "old.plt"}) {
        SCOPED_TRACE(name);
        const QByteArray old(100, 'o');
        QFile f(m_dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
        f.close();
        m_boxes.clear();
        signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = 1000;  // the export is larger
        ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
        const int rc = QByteArray(name).endsWith(".cnc") ? m_doc.ExportGCode(Path(name)) : m_doc.ExportPlt(Path(name));
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(-1, rc);
        EXPECT_EQ(1u, m_boxes.size());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(old, f.readAll());
        f.close();
    }
    EXPECT_EQ(QStringList({"old.cnc", "old.plt"}), QDir(m_dir.path()).entryList(QDir::Files));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// After undo and redo of a move the selection frame is where the shapes are,
// whether the frame is shifted (the record moved exactly the selection) or
// measured again (a locked shape stayed behind).
TEST_F(DocFixture, SelectionFrameFollowsUndoAndRedoOfAMove)
{
    for (const bool lockOne : {false, true}) {
        SCOPED_TRACE(lockOne ? "one shape locked" : "all free");
        m_doc.DeleteContents();
        AddGrid();
        m_doc.SelectAll();
        m_doc.GetShapeVector()[1]->SetLock(lockOne);
        m_doc.MoveSelection(7, -3, true);
        for (const bool redo : {false, true}) {
            ASSERT_TRUE(redo ? m_doc.OnEditRedo() : m_doc.OnEditUndo());
            Gdiplus::RectF shown{}, measured{};
            m_doc.GetSelectionRect(shown);
            m_doc.UpdateSelectionRect();
            m_doc.GetSelectionRect(measured);
            EXPECT_NEAR(shown.X, measured.X, 1e-3) << redo;
            EXPECT_NEAR(shown.Y, measured.Y, 1e-3) << redo;
            EXPECT_NEAR(shown.Width, measured.Width, 1e-3) << redo;
            EXPECT_NEAR(shown.Height, measured.Height, 1e-3) << redo;
        }
    }
}

// Linked shapes turn in place with their master; undo and redo turn them
// back and forth too, and a linked shape that is itself selected turns once.
TEST_F(DocFixture, RotateUndoRestoresLinkedShapes)
{
    for (const bool linkSelected : {false, true}) {
        SCOPED_TRACE(linkSelected ? "linked shape selected too" : "master alone");
        m_doc.DeleteContents();
        CBaseShape* master = Add(new CRectangle(Gdiplus::RectF(0, 10, 20, 5)));
        CBaseShape* linked = Add(new CRectangle(Gdiplus::RectF(40, 10, 20, 5)));
        master->m_vecLinkGUID.push_back(linked->GetBaseID());
        linked->m_nLinkFlag = 1;
        linked->m_guidMaster = master->GetBaseID();
        m_doc.SelectShape(master, false);
        if (linkSelected)
            m_doc.SelectShape(linked, false);
        const Snapshot start = Take(m_doc);
        m_doc.RotateSelection(90, {0, 0}, true);
        const Snapshot turned = Take(m_doc);
        // A quarter turn: the 20 x 5 boxes stand upright, each once.
        EXPECT_NEAR(5, linked->GetRectangle().Width, 1e-3);
        EXPECT_NEAR(20, linked->GetRectangle().Height, 1e-3);
        ASSERT_TRUE(m_doc.OnEditUndo());
        ExpectSame(start, Take(m_doc), "undo");
        ASSERT_TRUE(m_doc.OnEditRedo());
        ExpectSame(turned, Take(m_doc), "redo");
    }
}

// The preview goes to the user's own runtime folder; a run that cannot write
// leaves no older run's file behind for the viewer, and tells the user.
TEST_F(DocFixture, VectorPreviewNeverShowsAnOlderRun)
{
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", m_dir.path().toLocal8Bit());
    AddGrid();
    for (const bool hpgl : {false, true}) {
        SCOPED_TRACE(hpgl ? "HPGL" : "G-code");
        const CString first = WriteVectorPreview(m_doc, hpgl);
        ASSERT_FALSE(first.IsEmpty());
        const QString file = QString::fromWCharArray(first.GetString());
        EXPECT_TRUE(file.startsWith(m_dir.path()));
        EXPECT_TRUE(file.endsWith(hpgl ? "Vole.plt" : "Vole.cnc"));
        EXPECT_TRUE(QFile::exists(file));
        // The next run cannot write: the viewer gets nothing, not the old file.
        m_boxes.clear();
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(QDir().mkpath(file + "/blocked"));
        EXPECT_TRUE(WriteVectorPreview(m_doc, hpgl).IsEmpty());
        EXPECT_FALSE(m_boxes.empty());
        EXPECT_TRUE(QDir(file).removeRecursively());
    }
    if (oldRuntime.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
}

// Convert to curves replaces each shape in its place; locked shapes, kinds
// without a curve form and shapes whose curve form is empty stay as they
// are; undo puts the very same shapes back, redo the curves.
TEST_F(DocFixture, ConvertToCurveKeepsPlacesAndSkipsWhatGivesNothing)
{
    CBaseShape* rect = Add(new CRectangle(Gdiplus::RectF(0, 10, 10, 10)));
    CBaseShape* locked = Add(new CRectangle(Gdiplus::RectF(20, 10, 10, 10)));
    CBaseShape* points = Add(new CPoints({{1, 1}, {2, 2}}));
    CBaseShape* empty = Add(new CGroupShape());
    CBaseShape* circle = Add(new CCircle(50, 0, 5));
    locked->SetLock(true);
    m_doc.SelectAll();
    const Snapshot start = Take(m_doc);
    EXPECT_EQ(2, m_doc.ConvertToCurve());
    const std::vector<CBaseShape*> after = m_doc.GetShapeVector();
    ASSERT_EQ(5u, after.size());
    EXPECT_EQ(CAD_SHAPE_CURVE, after[0]->GetShapeKind());
    EXPECT_EQ(locked, after[1]);
    EXPECT_EQ(points, after[2]);
    EXPECT_EQ(empty, after[3]);
    EXPECT_EQ(CAD_SHAPE_CURVE, after[4]->GetShapeKind());
    EXPECT_NEAR(rect->GetRectangle().Width, after[0]->GetRectangle().Width, 1e-2);
    const Snapshot curves = Take(m_doc);
    ASSERT_TRUE(m_doc.OnEditUndo());
    ASSERT_TRUE(m_doc.OnEditUndo());
    EXPECT_EQ(rect, m_doc.GetShapeVector()[0]);
    EXPECT_EQ(circle, m_doc.GetShapeVector()[4]);
    ExpectSame(start, Take(m_doc), "undo");
    ASSERT_TRUE(m_doc.OnEditRedo());
    ASSERT_TRUE(m_doc.OnEditRedo());
    ExpectSame(curves, Take(m_doc), "redo");
}

// One selected shape is named in the status bar by its type, in the
// user's language.
TEST_F(DocFixture, StatusTextNamesTheSelectedShapesTypeInTheUsersLanguage)
{
    struct CStatusLink : CDocFrameLink {
        void RefreshObjectList(int) override {}
        void SetStatusText(const CString& t) override { text = t; }
        void OnLastDocumentClosed() override {}
        CString text;
    } link;
    COrvCADDoc::SetFrameLink(&link);
    CBaseShape* rect = Add(new CRectangle(Gdiplus::RectF(0, 10, 5, 5)));
    const QString langs = qEnvironmentVariable("KVT_SOURCE_DIR") + "/dist/lang/";
    // Words stay apart in English ("1 object", "Object Rectangle").
    const struct {
        const char* file;
        const wchar_t* text;
    } cases[] = {{"lang_en.ini", L"Selected: 1 object Object Rectangle Size: 5.000 , 5.000 "},
                 {"lang_chs.ini", L"选中: 1个对象 对象矩形 尺寸: 5.000 , 5.000 "}};
    for (const auto& c : cases) {
        ASSERT_EQ(0, CLang::Instance()->LoadLangIni(CString((langs + c.file).toStdWString().c_str())));
        m_doc.SelectShape(rect, false);
        m_doc.OnSelectionChanged();
        EXPECT_EQ(CString(c.text), link.text) << c.file;
    }
    // An undo that takes the selection away says so too.
    ASSERT_EQ(0, m_doc.ArrayCopiesWithText(0, 0, 0, 2, 1, 20, 0, 0, 0, L"", L""));
    ASSERT_TRUE(m_doc.OnEditUndo());
    EXPECT_EQ(CLang::Instance()->GetString(L"IDS_READY"), link.text);
    COrvCADDoc::SetFrameLink(nullptr);
}

// Edits that add shapes take them into a current GUID index instead of
// building it anew: after each, every GUID must still name the first shape
// of the list that carries it (a copy may share its source's GUID), and the
// current shapes must be those lookups find.
TEST_F(DocFixture, GuidLookupsAfterEditsMatchTheFirstShapeWithTheGuid)
{
    AddGrid();
    const std::vector<CBaseShape*> grid = m_doc.GetShapeVector();
    // A second shape under the first one's GUID, later in the list.
    CBaseShape* twin = grid[0]->Clone();
    twin->SetBaseID(grid[0]->GetBaseID());
    Add(twin);
    const struct {
        const char* what;
        std::function<void()> run;
    } steps[] = {
        {"copy and paste",
         [&] {
             m_doc.SetSelection({grid[1], grid[2]});
             m_doc.CopyToClipboard();
             m_doc.PasteFromClipboard();
         }},
        {"duplicate",
         [&] {
             m_doc.SetSelection({grid[3]});
             m_doc.DuplicateSelection(1);
         }},
        {"array",
         [&] {
             m_doc.SetSelection({grid[4]});
             ASSERT_GT(m_doc.ArrayCopiesWithText(0, 0, 0, 3, 2, 20, 20, 0, 0, L"", L""), -1);
         }},
        {"undo", [&] { ASSERT_TRUE(m_doc.OnEditUndo()); }},
        {"redo", [&] { ASSERT_TRUE(m_doc.OnEditRedo()); }},
        // The twin is left as the first shape with its GUID.
        {"delete",
         [&] {
             m_doc.SetSelection({grid[0]});
             m_doc.DeleteSelected();
         }},
        {"undo twice", [&] { ASSERT_TRUE(m_doc.OnEditUndo() && m_doc.OnEditUndo()); }},
    };
    for (const auto& step : steps) {
        // Looked up before: the index is current when the edit starts.
        m_doc.FindShapeByGUID(twin->GetBaseID());
        step.run();
        const std::vector<CBaseShape*> list = m_doc.GetShapeVector();
        auto first = [&](const GUID& id) {
            return *std::find_if(list.begin(), list.end(), [&](CBaseShape* s) { return s->GetBaseID() == id; });
        };
        // Asked first while the index may be stale, then through it.
        for (size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(first(list[i]->GetBaseID()) == list[i], m_doc.IsFoundByGUID(list[i])) << step.what << ": " << i;
        for (size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(first(list[i]->GetBaseID()), m_doc.FindShapeByGUID(list[i]->GetBaseID()))
                << step.what << ": " << i;
        const CBaseShape* cur = m_doc.GetCurShape();
        EXPECT_TRUE(!cur || m_doc.IsFoundByGUID(cur)) << step.what;
    }
}
