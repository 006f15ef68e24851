// Key-input marking: the typed text's checks, the wait for a card input
// (cancellable, timed, never blocking the windows) and the input number's
// range.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include "DocFrameLink.h"
#include "KeyInputMark.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"

namespace {

// The frame as the document sees it: scripted input words.
class CFakeLink : public CDocFrameLink {
public:
    void RefreshObjectList(int) override {}
    void SetStatusText(const CString&) override {}
    void OnLastDocumentClosed() override {}
    bool SuspendIoMark() override
    {
        ++suspends;
        return true;
    }
    // Counts only the calls that switch marking on, so a test can match resumes against suspends.
    void SetIoMarkEnable(bool b) override { resumes += b ? 1 : 0; }
    int ReadFirstInputPort() override
    {
        // The read is counted before the comparison, so lowAfter is the number of reads that still
        // return the plain word. With lowAfter 3, reads 1 to 3 give 0xFF and the fourth gives 0xFF
        // without lowBits; with lowAfter 0 the very first read is low.
        ++reads;
        return reads > lowAfter ? (word & ~lowBits) : word;
    }
    // An input is active when its bit is low, and input n is bit n - 1. These defaults leave all
    // eight inputs inactive however often the port is read.
    int word = 0xFF, lowBits = 0, lowAfter = 0, reads = 0, suspends = 0, resumes = 0;
};

// The link, the message box handler and the dialog hook are set through static or free functions
// and outlast a test. The first two point into this fixture, so TearDown takes them out before its
// members are destroyed.
class KeyInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        COrvCADDoc::SetFrameLink(&m_link);
        m_prevBox = kvt::SetMessageBoxHandler([this](const kvt::MessageBoxRequest& r) {
            m_boxes.push_back(r.text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        COrvCADDoc::SetFrameLink(nullptr);
        kvt::SetMessageBoxHandler(m_prevBox);
        kvt::SetModalDialogHook(nullptr);
    }
    CFakeLink m_link;
    std::vector<std::wstring> m_boxes;
    kvt::MessageBoxHandler m_prevBox;
};

}  // namespace

TEST(KeyInputCheckTest, LengthThenDigitsThenBounds)
{
    struct Case {
        int exact, min, max;
        const wchar_t* text;
        const wchar_t* key;  // empty: accepted
        bool select;
    };
    // The bounds are 100 and 200 in every row, and a flag of 0 leaves its check out. The minimum
    // itself passes: 99 is refused, 100 accepted. The exact length is not set here, so the first
    // two rows rely on the dialog's initial value, 10 characters.
    const Case table[] = {
        {1, 0, 0, L"123456789", L"IDC_MESSAGE_FONTLENGTH", true},
        {1, 0, 0, L"1234567890", L"", true},
        {0, 1, 1, L"99", L"IDC_CHECK_MINVALUE_FAIL", true},
        {0, 1, 1, L"100", L"", true},
        {0, 1, 1, L"12a", L"IDS_INPUT_NUMBER", false},
        {0, 1, 1, L"-5", L"IDS_INPUT_NUMBER", false},
        {0, 1, 1, L"1.5", L"IDS_INPUT_NUMBER", false},
        {0, 0, 1, L"", L"", true},  // empty counts as 0
        {0, 1, 0, L"", L"IDC_CHECK_MINVALUE_FAIL", true},
        {0, 0, 1, L"201", L"IDC_CHECK_MAXVALUE_FAIL", true},
        {1, 1, 1, L"12a", L"IDC_MESSAGE_FONTLENGTH", true},  // length first
        {0, 0, 0, L"any text", L"", true},
    };
    for (const Case& c : table) {
        CKeyInputMark dlg;
        dlg.m_bExactLen = c.exact;
        dlg.m_bMin = c.min;
        dlg.m_ullMin = 100;
        dlg.m_bMax = c.max;
        dlg.m_ullMax = 200;
        bool select = false;
        EXPECT_EQ(CString(c.key), dlg.CheckInput(c.text, select)) << CString(c.text).GetString();
        // The select flag is compared only for refused text; for accepted text its value is left
        // open.
        if (*c.key) {
            EXPECT_EQ(c.select, select) << CString(c.text).GetString();
        }
    }
}

TEST_F(KeyInputTest, WaitEndsOnTheInputOnCancelAndOnTimeOut)
{
    // Input 0 means no wait and succeeds at once, while 9 and -1 are out of range and fail. None
    // of the three may touch the port, hence the zero reads.
    EXPECT_TRUE(COrvCADDoc::WaitForInputBit(0, 1000, nullptr));
    EXPECT_FALSE(COrvCADDoc::WaitForInputBit(9, 1000, nullptr));
    EXPECT_FALSE(COrvCADDoc::WaitForInputBit(-1, 1000, nullptr));
    EXPECT_EQ(0, m_link.reads);

    m_link.lowBits = 1 << 2;  // input 3 goes active on the fourth read
    m_link.lowAfter = 3;
    EXPECT_TRUE(COrvCADDoc::WaitForInputBit(3, 5000, nullptr));
    EXPECT_EQ(4, m_link.reads);

    m_link.reads = 0;
    // Only bit 2 goes low here, so input 1 stays inactive and the wait can end early only through
    // the callback, which cancels the second time it is asked.
    int asked = 0;
    EXPECT_FALSE(COrvCADDoc::WaitForInputBit(1, 5000, [&] { return ++asked == 2; }));

    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(COrvCADDoc::WaitForInputBit(1, 150, nullptr));
    // The limit is far above the 150 ms time-out, so a slow machine does not fail the test.
    EXPECT_LT(clock.elapsed(), 2000);

    m_link.word = -1;  // no card
    EXPECT_FALSE(COrvCADDoc::WaitForInputBit(1, 5000, nullptr));
}

TEST_F(KeyInputTest, TypedTextComesBackAndInputMarkingResumes)
{
    COrvCADDoc doc;
    kvt::SetModalDialogHook([](CDialog* d) {
        d->SetDlgItemText(IDC_EDIT_KEYINPUT, L"1234");
        d->SendMessage(WM_COMMAND, IDOK, 0);
    });
    // Input 1 is low from the first read, so the wait for it ends as soon as it is polled.
    m_link.lowBits = 1;
    CString typed;
    EXPECT_TRUE(doc.RunKeyInputMark(1, 4, 0, 0, 0, 0, 0, L"", 1, typed));
    EXPECT_EQ(CString(L"1234"), typed);
    EXPECT_EQ(1, m_link.suspends);
    EXPECT_EQ(1, m_link.resumes);

    // Cancelled: false, the text untouched, input marking on again.
    kvt::SetModalDialogHook([](CDialog* d) { d->SendMessage(WM_COMMAND, IDCANCEL, 0); });
    typed = L"kept";
    EXPECT_FALSE(doc.RunKeyInputMark(0, 10, 0, 0, 0, 0, 0, L"", 2, typed));
    EXPECT_EQ(CString(L"kept"), typed);
    // The count runs on from the first run, so 2 means the cancelled run switched marking on
    // exactly once.
    EXPECT_EQ(2, m_link.resumes);

    // A wrong length keeps the dialog open with the message.
    kvt::SetModalDialogHook([](CDialog* d) {
        d->SetDlgItemText(IDC_EDIT_KEYINPUT, L"12");
        d->SendMessage(WM_COMMAND, IDOK, 0);
        EXPECT_FALSE(d->IsEnded());
    });
    EXPECT_FALSE(doc.RunKeyInputMark(1, 4, 0, 0, 0, 0, 0, L"", 0, typed));
    // The boxes are collected over the whole test, so this also shows that the accepted and the
    // cancelled run raised none.
    EXPECT_EQ(1u, m_boxes.size());

    // An input number past 8 is refused before anything is asked.
    m_link.suspends = 0;
    EXPECT_FALSE(doc.RunKeyInputMark(0, 10, 0, 0, 0, 0, 0, L"", 9, typed));
    EXPECT_EQ(0, m_link.suspends);
}

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while the QApplication is constructed, so the variable must be
    // set before that; offscreen lets the dialogs run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
