/*
 * Checks a modal text dialog for G-code and HPGL files with no user present. A test installs a
 * file-dialog handler that answers with a path, and a modal hook that reads and sets the edit
 * field and sends the commands; both must be in place before DoModal. Results come back through
 * captured locals, files in a temporary folder and the message texts the fixture collects.
 */
#include "DlgEditGCode.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "FileDialog.h"
#include "MsgBox.h"
#include "WinApp.h"

namespace {

class DlgEditGCodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvt::EnsureApplication();
        ASSERT_TRUE(m_dir.isValid());
        kvt::SetMessageBoxHandler([this](const kvt::MessageBoxRequest& r) {
            m_boxes.push_back(r.text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The handlers capture the fixture and locals of the test body by reference, so they are
        // taken out before a later test could call them.
        kvt::SetMessageBoxHandler(nullptr);
        kvt::SetFileDialogHandler(nullptr);
        kvt::SetModalDialogHook(nullptr);
    }
    QString Write(const char* name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        // A file that cannot be opened reads as empty, so a copy that was not written fails the
        // comparison with the expected bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static CString W(const QString& s) { return CString(s.toStdWString().c_str()); }

    QTemporaryDir m_dir;
    std::vector<std::wstring> m_boxes;
};

// The file's lines (LF or CR LF) show as lines; Save as writes what the user
// edited with CR LF line ends and offers the kind's own extension; the shown
// file itself is left as it was.
TEST_F(DlgEditGCodeTest, ShowsLinesAndSavesTheEditedText)
{
    for (const bool hpgl : {false, true}) {
        SCOPED_TRACE(hpgl ? "HPGL" : "G-code");
        // The HPGL sample mixes LF and CR LF on purpose; both samples must show with plain LF.
        const QByteArray original = hpgl ? "IN;\nPU0,0;\r\nSP0;" : "%%\nG00 X1 Y2\nM02";
        const QString shown = Write(hpgl ? "Vole.plt" : "Vole.cnc", original);
        const QString copy = m_dir.filePath(hpgl ? "copy.plt" : "copy.cnc");
        std::wstring filter;
        kvt::SetFileDialogHandler([&](const kvt::FileDialogRequest& r) {
            filter = r.filter;
            EXPECT_FALSE(r.open);
            return kvt::FileDialogAnswer{IDOK, {copy.toStdWString()}, 1};
        });
        CString text;
        kvt::SetModalDialogHook([&](CDialog* d) {
            d->GetDlgItemText(IDC_EDIT_GCODE, text);
            d->SetDlgItemText(IDC_EDIT_GCODE, L"edited\nsecond");
            d->SendMessage(WM_COMMAND, ID_GCODE_SAVEAS, 0);
            d->SendMessage(WM_COMMAND, ID_GCODE_CLOSE, 0);
        });
        CDlgEditGCode dlg;
        dlg.m_strPath = W(shown);
        dlg.m_bHpgl = hpgl;
        EXPECT_EQ(IDOK, dlg.DoModal());
        EXPECT_EQ(hpgl ? CString(L"IN;\nPU0,0;\nSP0;") : CString(L"%%\nG00 X1 Y2\nM02"), text);
        // The search is case-sensitive: lower case for HPGL, upper case for G-code.
        EXPECT_NE(std::wstring::npos, filter.find(hpgl ? L"*.plt" : L"*.CNC"));
        EXPECT_EQ(QByteArray("edited\r\nsecond"), Read(copy));
        EXPECT_EQ(original, Read(shown));
    }
    EXPECT_TRUE(m_boxes.empty());
}

// A file that is not there shows nothing; a copy that cannot be made is said.
TEST_F(DlgEditGCodeTest, MissingFileShowsNothingAndAFailedCopyIsSaid)
{
    kvt::SetFileDialogHandler([&](const kvt::FileDialogRequest&) {
        return kvt::FileDialogAnswer{IDOK, {m_dir.filePath("no/such/folder/x.cnc").toStdWString()}, 1};
    });
    // Starts non-empty, so an empty text at the end shows that the hook ran and read the field.
    CString text = L"unset";
    kvt::SetModalDialogHook([&](CDialog* d) {
        d->GetDlgItemText(IDC_EDIT_GCODE, text);
        d->SendMessage(WM_COMMAND, ID_GCODE_SAVEAS, 0);
    });
    CDlgEditGCode dlg;
    dlg.m_strPath = W(m_dir.filePath("missing.cnc"));
    dlg.DoModal();
    EXPECT_TRUE(text.IsEmpty());
    // The count covers loading and saving together, so the missing file adds no message of its
    // own.
    EXPECT_EQ(1u, m_boxes.size());
}

}  // namespace
