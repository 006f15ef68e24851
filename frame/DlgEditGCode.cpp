/*
 * Loads a text file into a multi-line edit and lets the user save a copy of it. OnInitDialog reads
 * m_strPath, fills the control and adds a Qt menu bar, whose actions send WM_COMMAND to the window
 * and so reach OnSaveAs and OnCloseCmd through the message map. Lines end in LF inside the control
 * and are written out with CR LF. The caller sets m_strPath and m_bHpgl before showing the dialog.
 */
#include "DlgEditGCode.h"

#include <QFont>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "CommandIcons.h"
#include "DialogTemplate.h"
#include "FileDialog.h"
#include "Lang.h"
#include "MsgBox.h"
#include "OnUi.h"
#include "TextFileRead.h"
#include "TextFileWrite.h"

IMPLEMENT_DYNAMIC(CDlgEditGCode, CDialogEx)

BEGIN_MESSAGE_MAP(CDlgEditGCode, CDialogEx)
ON_COMMAND(ID_GCODE_SAVEAS, OnSaveAs)
ON_COMMAND(ID_GCODE_CLOSE, OnCloseCmd)
END_MESSAGE_MAP()

namespace {

CString GCodeText(const wchar_t* key)
{
    return CLang::Instance()->GetString(key);
}

struct CDlgEditGCodeTemplate {
    CDlgEditGCodeTemplate()
    {
        kvt::DialogTemplate tmpl;
        tmpl.caption = L"DLG_CGODE_TITLE";
        tmpl.cx = 640;
        tmpl.cy = 480;
        tmpl.controls.push_back({kvt::CtrlKind::Edit, IDC_EDIT_GCODE, 0, 0, 640, 480, L"", ES_MULTILINE});
        kvt::RegisterDialogTemplate(IDD_DLG_EDITGCODE, tmpl);
    }
};

}  // namespace

CDlgEditGCode::CDlgEditGCode() : CDialogEx(IDD_DLG_EDITGCODE)
{
    static CDlgEditGCodeTemplate s_template;
}

BOOL CDlgEditGCode::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    SetWindowText(GCodeText(L"DLG_CGODE_TITLE"));
    // Lines joined by CR LF whatever the file ends them with; a file that
    // cannot be read shows nothing.
    CString text;
    CTextFileRead file(m_strPath.GetString());
    if (!file.Read(text, CString(L"\r\n")))
        text.Empty();
    // The text control ends its lines with LF alone.
    text.Replace(L"\r\n", L"\n");
    SetDlgItemText(IDC_EDIT_GCODE, text);
    AddMenu();
    return TRUE;
}

void CDlgEditGCode::AddMenu()
{
    kvt::OnUiVoid([this] {
        QWidget* dlg = GetWidget();
        CWnd* edit = GetDlgItem(IDC_EDIT_GCODE);
        // A layout already present means the menu has been added; a QWidget holds one layout at a
        // time, so a second run stops here.
        if (!dlg || !edit || !edit->GetWidget() || dlg->layout())
            return;
        auto* bar = new QMenuBar(dlg);
        // Keeps the bar inside the dialog on platforms that would move it to the system's menu
        // bar, such as macOS.
        bar->setNativeMenuBar(false);
        QMenu* oper = bar->addMenu(QString::fromWCharArray(GCodeText(L"IDS_MENU_OPER").GetString()));
        const auto add = [&](UINT id, const wchar_t* key) {
            QAction* a = oper->addAction(kvt::CommandIcon(id), QString::fromWCharArray(GCodeText(key).GetString()));
            // With dlg as context the connection ends when the widget is destroyed, so the
            // captured this is not used after that. The id is captured by value because the click
            // comes long after add has returned.
            QObject::connect(a, &QAction::triggered, dlg, [this, id] { SendMessage(WM_COMMAND, id, 0); });
        };
        add(ID_GCODE_SAVEAS, L"MENU_FILE_SAVE_AS");
        add(ID_GCODE_CLOSE, L"IDS_MENU_FILE_CLOSE");
        // The text fills the window under the menu.
        auto* layout = new QVBoxLayout(dlg);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setMenuBar(bar);
        QWidget* text = edit->GetWidget();
        layout->addWidget(text);
        if (auto* p = qobject_cast<QPlainTextEdit*>(text)) {
            QFont font(QStringLiteral("宋体"));
            font.setStyleHint(QFont::TypeWriter);
            p->setFont(font);
            p->setLineWrapMode(QPlainTextEdit::NoWrap);
        }
    });
}

void CDlgEditGCode::OnSaveAs()
{
    kvt::FileDialogRequest req;
    req.owner = m_hWnd;
    req.open = false;
    req.filter = m_bHpgl ? L"Plt Files (*.plt)|*.plt||" : L"CNC Files (*.cnc)|*.CNC||";
    req.flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    const kvt::FileDialogAnswer ans = kvt::ShowFileDialog(req);
    if (ans.result != IDOK || ans.paths.empty())
        return;
    CString text;
    GetDlgItemText(IDC_EDIT_GCODE, text);
    // Relies on the control giving bare LF: a CR LF already in the text would become CR CR LF.
    text.Replace(L"\n", L"\r\n");
    CTextFileWrite out(ans.paths.front().c_str());
    // The state is looked at again after Close, so that a failure met only while closing is
    // reported too.
    const bool written = out.Write(text.GetString());
    out.Close();
    // A copy that could not be made is said, not passed over.
    if (!written || !out.IsGood())
        AfxMessageBox((GCodeText(L"IDS_EXPORT_FAIL") + L"\n" + ans.paths.front().c_str()).GetString(),
                      MB_OK | MB_ICONEXCLAMATION);
}

void CDlgEditGCode::OnCloseCmd()
{
    EndDialog(IDOK);
}
