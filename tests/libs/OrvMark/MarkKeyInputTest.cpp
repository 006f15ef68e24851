// Variable texts readied before a mark. Texts typed before a mark: asked
// through the open document on the UI thread, marked as typed, and no job
// when nothing was typed. Texts from a text file: no job when the file has
// no line left for them.
#include <gtest/gtest.h>

#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>

#include <atomic>
#include <cmath>
#include <functional>
#include <future>
#include <thread>

#include "BaseDoc.h"
#include "FileLineTextParts.h"
#include "Fonts.h"
#include "GroupShape.h"
#include "MarkClock.h"
#include "MarkDocEnv.h"
#include "MarkShapeBinding.h"
#include "MultiDocTemplate.h"
#include "SimCard.h"
#include "UiThread.h"
#include "WinApp.h"

namespace {

// Answers the key-input question as the test says and records how it was asked.
class CKeyDoc : public CBaseDoc {
public:
    bool RunKeyInputMark(int bExactLen, int nExactLen, int bMin, unsigned long long ullMin, int bMax,
                         unsigned long long ullMax, int nStored, CString strStored, int nInputNo,
                         CString& strOut) override
    {
        ++calls;
        onUi = onUi && kvt::IsUiThread();
        args = {bExactLen, nExactLen, bMin, static_cast<int>(ullMin), bMax, static_cast<int>(ullMax),
                nStored,   nInputNo};
        stored = strStored;
        if (whilePrompted)
            whilePrompted();
        if (answer)
            strOut = typed;
        return answer;
    }
    std::atomic<int> calls{0};
    std::atomic<bool> onUi{true};
    std::vector<int> args;
    CString stored;
    bool answer = true;
    CString typed = L"42";
    // What the windows or a host do while the prompt is open.
    std::function<void()> whilePrompted;
};

VARTEXT_PAR KeyInputParts()
{
    VARTEXT_PAR vp;
    vp.nMode = 1;
    auto fixed = std::make_unique<TEXT_FIXED_PAR>();
    fixed->strText = L"A-";
    vp.AddPart(std::move(fixed));
    auto key = std::make_unique<TEXT_KEYIN_PAR>();
    key->strText = L"7";
    key->bExactLen = 1;
    key->nExactLen = 2;
    key->bMin = 1;
    key->ullMin = 10;
    key->bMax = 1;
    key->ullMax = 99;
    key->nStored = 5;
    key->strStored = L"kept";
    key->nInputNo = 0;
    vp.AddPart(std::move(key));
    return vp;
}

bool SameMoves(const std::vector<tagMarkVector>& a, const std::vector<tagMarkVector>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs(a[i].x - b[i].x) > 1e-6 || std::abs(a[i].y - b[i].y) > 1e-6 || a[i].bLaserOn != b[i].bLaserOn)
            return false;
    return true;
}

std::unique_ptr<CFonts> Text(const CString& s, const VARTEXT_PAR& vp = VARTEXT_PAR())
{
    auto t = std::make_unique<CFonts>();
    t->SetFonts(s, 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), vp);
    return t;
}

// "LOT-" and line 2 of the text file.
VARTEXT_PAR FileLineParts(const QString& path)
{
    return kvttest::FileLineTextParts(L"LOT-", CString(path.toStdWString()), L"2");
}

class MarkKeyInputTest : public MarkDocEnv {
protected:
    static void SetUpTestSuite()
    {
        kvt::EnsureApplication();
        QFontDatabase::addApplicationFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    }
    void TearDown() override
    {
        CBaseMarkMgr::SetKeyInputFunctions(nullptr, nullptr);
        MarkDocEnv::TearDown();
    }
    // The document opens under path with shape and is bound to the card.
    CBaseShape* Open(CKeyDoc& doc, const CString& path, std::unique_ptr<CBaseShape> shape)
    {
        CBaseShape* s = shape.get();
        doc.AddShape(std::move(shape));
        Bind(doc, path, {s});
        return s;
    }
    std::vector<tagMarkVector> LastVectors() { return m_mgr->GetSimCard(m_id)->GetLastVectors(); }
};

TEST_F(MarkKeyInputTest, AWorkerMarkAsksOnTheUiThreadAndMarksTheTypedText)
{
    CKeyDoc doc;
    auto* text = static_cast<CFonts*>(Open(doc, L"/d/key.qdx", Text(L"A-7", KeyInputParts())));
    ASSERT_EQ(MarkFromWorker(), TRUE);
    EXPECT_EQ(doc.calls, 1);
    EXPECT_TRUE(doc.onUi);
    EXPECT_EQ(doc.args, (std::vector<int>{1, 2, 1, 10, 1, 99, 5, 0}));
    EXPECT_EQ(doc.stored, CString(L"kept"));
    EXPECT_EQ(text->GetText(), CString(L"A-42"));
    const std::vector<tagMarkVector> typed = LastVectors();
    ASSERT_FALSE(typed.empty());

    // The same moves as a plain text showing what was typed.
    CKeyDoc plain;
    m_mgr->DeAllDocFromDev(m_id);
    Open(plain, L"/d/plain.qdx", Text(L"A-42"));
    ASSERT_EQ(MarkFromWorker(), TRUE);
    EXPECT_EQ(plain.calls, 0);
    EXPECT_TRUE(SameMoves(typed, LastVectors()));

    // And not the moves of the text as it stood before.
    CKeyDoc before;
    m_mgr->DeAllDocFromDev(m_id);
    Open(before, L"/d/before.qdx", Text(L"A-7"));
    ASSERT_EQ(MarkFromWorker(), TRUE);
    EXPECT_FALSE(SameMoves(typed, LastVectors()));
}

// A text whose text file has no line left for it, or cannot be read, would
// mark "LOT-" alone: every marking call refuses it before the card starts,
// keeps the reason for the card, marks nothing, counts nothing and does not
// step the text. A line added to the file is taken by the next mark.
TEST_F(MarkKeyInputTest, ATextWithoutItsLineIsRefusedByEveryMarkingCall)
{
    QTemporaryDir dir;
    const QString lots = dir.filePath("lots.txt");
    auto write = [&](const char* data) {
        QFile f(lots);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    write("A1\n");  // line 2 is past the end: the last line end starts none
    CKeyDoc doc;
    auto* text = static_cast<CFonts*>(Open(doc, L"/d/lot.qdx", Text(L"", FileLineParts(lots))));
    text->SetCaption(L"LOT");
    const struct {
        const char* name;
        const wchar_t* drawing;  // as the call names it
        std::function<BOOL()> mark;
    } calls[] = {
        {"markByDevId", L"/d/lot.qdx", [&] { return MarkFromWorker(); }},
        {"MarkMultiShapesByOffsetAndRot", L"/d/lot.qdx",
         [&] {
             const tagOffsetPara all;
             return m_mgr->MarkMultiShapesByOffsetAndRot(m_id, &all, 1);
         }},
        {"DoMark", L"/d/lot.qdx",
         [&] {
             tagDevDocs dd;
             dd.strDevID = m_id;
             dd.vecDocShapes = m_mgr->BackupAllDocFromDev(m_id);
             return m_mgr->DoMark({dd}, nullptr, nullptr, false);
         }},
        {"MarkManyShape", L"",
         [&] {
             tagZdcPar zdc;
             tagMarkCtlData ctl;
             return m_mgr->CopyZdcParByDev(m_id, zdc) ? m_mgr->MarkManyShape(m_id, {text}, {}, zdc, ctl) : FALSE;
         }},
    };
    const struct {
        const char* name;
        QString path;
        int reason;
    } sources[] = {
        {"ran out", lots, MARK_SOURCE_EXHAUSTED},
        {"missing", dir.filePath("none.txt"), MARK_SOURCE_UNREADABLE},
    };
    for (const auto& src : sources) {
        text->SetFonts(L"", 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), FileLineParts(src.path));
        for (const auto& c : calls) {
            EXPECT_EQ(c.mark(), FALSE) << src.name << ", " << c.name;
            tagFieldRefusal r;
            ASSERT_TRUE(m_mgr->TakeFieldRefusal(m_id, r)) << src.name << ", " << c.name;
            EXPECT_EQ(r.nKind, MARK_REFUSAL_TEXT_SOURCE);
            EXPECT_EQ(r.strDocPath, CString(c.drawing)) << c.name;
            EXPECT_EQ(r.strShape, CString(L"LOT"));
            EXPECT_EQ(r.strSource, CString(src.path.toStdWString()));
            EXPECT_EQ(r.nReason, src.reason) << src.name;
            EXPECT_EQ(m_mgr->GetMarkCount(m_id), 0) << src.name << ", " << c.name;
            EXPECT_TRUE(LastVectors().empty()) << src.name << ", " << c.name;
            EXPECT_EQ(text->GetShownText(), CString(L"LOT-")) << "not stepped: " << src.name << ", " << c.name;
        }
    }

    text->SetFonts(L"", 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), FileLineParts(lots));
    write("A1\nA2\n");
    ASSERT_EQ(MarkFromWorker(), TRUE);
    EXPECT_EQ(m_mgr->GetAdaptorById(m_id)->GetLastMarkTexts(), std::vector<std::wstring>{L"LOT-A2"});
    EXPECT_EQ(m_mgr->GetMarkCount(m_id), 1);
    EXPECT_EQ(MarkFromWorker(), FALSE) << "stepped past the new line";
    EXPECT_EQ(m_mgr->GetMarkCount(m_id), 1);
}

TEST_F(MarkKeyInputTest, AMarkOnTheUiThreadAsksAnUnsavedDocumentFoundByItsShape)
{
    CKeyDoc doc;
    doc.typed = L"5";
    std::unique_ptr<CFonts> owned = Text(L"A-7", KeyInputParts());
    CFonts* text = owned.get();
    doc.AddShape(std::move(owned));
    m_template->AddDocument(&doc);  // no path: never saved

    tagDevDocs dd;
    dd.strDevID = m_id;
    dd.vecDocShapes.resize(1);
    dd.vecDocShapes[0].vecShapes = {text};
    ASSERT_EQ(m_mgr->DoMark({dd}, nullptr, nullptr, false), TRUE);
    EXPECT_EQ(doc.calls, 1);
    EXPECT_TRUE(doc.onUi);
    EXPECT_EQ(text->GetText(), CString(L"A-5"));
    tagMarkerState st;
    ASSERT_TRUE(WaitFor([&] {
        CMarkClock::Advance(20);
        return m_mgr->GetMarkState(m_id, st) && st.nState == MARK_STATE_FINISHED;
    }));
}

TEST_F(MarkKeyInputTest, NoTextTypedStartsNoJobAndTheMarkFails)
{
    CKeyDoc doc;
    doc.answer = false;
    auto group = std::make_unique<CGroupShape>();
    std::unique_ptr<CFonts> inner = Text(L"A-7", KeyInputParts());
    CFonts* text = inner.get();
    group->AddChild(inner.release());
    Open(doc, L"/d/group.qdx", std::move(group));

    EXPECT_EQ(MarkFromWorker(), FALSE);
    EXPECT_EQ(doc.calls, 1);
    EXPECT_EQ(text->GetText(), CString(L"A-7"));
    tagMarkerState st;
    ASSERT_TRUE(m_mgr->GetMarkState(m_id, st));
    EXPECT_EQ(st.nState, MARK_STATE_INVALID);
    EXPECT_EQ(m_mgr->GetMarkCount(m_id), 0);
    EXPECT_TRUE(LastVectors().empty());

    tagDevDocs dd;
    dd.strDevID = m_id;
    dd.vecDocShapes = m_mgr->BackupAllDocFromDev(m_id);
    EXPECT_EQ(m_mgr->DoMark({dd}, nullptr, nullptr, false), FALSE);
    EXPECT_EQ(doc.calls, 2);
    ASSERT_TRUE(m_mgr->GetMarkState(m_id, st));
    EXPECT_EQ(st.nState, MARK_STATE_INVALID);
}

// The prompt pumps the UI: a shape of the card's lists freed meanwhile (a
// replaced shape, a closed drawing, the prompted drawing itself closed) is
// never read, and nothing is marked.
TEST_F(MarkKeyInputTest, ShapesFreedWhileThePromptIsOpenAreNotMarked)
{
    struct Case {
        const char* what;
        std::function<void(CKeyDoc& keyed, CKeyDoc& other, CBaseShape* otherShape)> edit;
    };
    const auto close = [this](CKeyDoc& doc) {
        m_template->RemoveDocument(&doc);
        doc.DeleteContents();
    };
    const Case cases[] = {
        {"another drawing's shape replaced",
         [](CKeyDoc&, CKeyDoc& other, CBaseShape* shape) {
             other.DeleteSelShape(shape);
             delete shape;
             other.AddShape(Text(L"B-2"));
         }},
        {"another drawing closed", [&](CKeyDoc&, CKeyDoc& other, CBaseShape*) { close(other); }},
        {"the prompted drawing closed", [&](CKeyDoc& keyed, CKeyDoc&, CBaseShape*) { close(keyed); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_mgr->DeAllDocFromDev(m_id);
        CKeyDoc keyed, other;
        Open(keyed, L"/d/key.qdx", Text(L"A-7", KeyInputParts()));
        CBaseShape* shape = Open(other, L"/d/other.qdx", Text(L"B-1"));
        keyed.whilePrompted = [&] { c.edit(keyed, other, shape); };
        tagDevDocs dd;
        dd.strDevID = m_id;
        dd.vecDocShapes = m_mgr->BackupAllDocFromDev(m_id);
        ASSERT_EQ(dd.vecDocShapes.size(), 2u);
        EXPECT_EQ(m_mgr->DoMark({dd}, nullptr, nullptr, false), FALSE);
        EXPECT_EQ(keyed.calls, 1);
        tagMarkerState st;
        ASSERT_TRUE(m_mgr->GetMarkState(m_id, st));
        EXPECT_EQ(st.nState, MARK_STATE_INVALID);
        EXPECT_TRUE(LastVectors().empty());
        m_template->RemoveDocument(&keyed);
        m_template->RemoveDocument(&other);
    }
}

TEST_F(MarkKeyInputTest, PlainTextsAndRedLightNeverAsk)
{
    CKeyDoc doc;
    Open(doc, L"/d/plain.qdx", Text(L"A-7"));
    ASSERT_EQ(MarkFromWorker(), TRUE);
    EXPECT_EQ(doc.calls, 0);

    CKeyDoc keyed;
    m_mgr->DeAllDocFromDev(m_id);
    Open(keyed, L"/d/key.qdx", Text(L"A-7", KeyInputParts()));
    tagDevDocs dd;
    dd.strDevID = m_id;
    dd.vecDocShapes = m_mgr->BackupAllDocFromDev(m_id);
    tagMarkCtlData red;
    red.nRedLight = 1;
    ASSERT_EQ(m_mgr->DoMark({dd}, &red, nullptr, false), TRUE);
    EXPECT_EQ(keyed.calls, 0);
    m_mgr->StopMark(m_id);
}

}  // namespace
