#include "Dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <mutex>

#include "Button.h"
#include "ComboBox.h"
#include "DialogEx.h"
#include "DialogTemplate.h"
#include "Edit.h"
#include "ListBox.h"
#include "ListCtrl.h"
#include "OnUi.h"
#include "QuitRequest.h"
#include "Static.h"
#include "UiTextSource.h"
#include "WidgetText.h"
#include "WinApp.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)
IMPLEMENT_DYNAMIC(CDialogEx, CDialog)

namespace {
std::mutex g_hookMutex;
kvt::ModalDialogHook g_hook;

// Esc and Enter end the dialog through its own OnCancel/OnOK.
class DialogWidget : public QDialog {
public:
    explicit DialogWidget(QWidget* parent) : QDialog(parent) {}
    void reject() override { Command(IDCANCEL); }
    void accept() override { Command(IDOK); }

protected:
    // As a Windows dialog: Enter presses the default button; without one it
    // presses the push button that has the focus, else it is IDOK (unless
    // the dialog's OK button is disabled). Fields that take Enter themselves
    // (multi-line edits, lists) never pass it on.
    void keyPressEvent(QKeyEvent* e) override
    {
        const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        if (!enter || (e->modifiers() & ~Qt::KeypadModifier)) {
            QDialog::keyPressEvent(e);
            return;
        }
        const QList<QPushButton*> buttons = findChildren<QPushButton*>();
        if (std::any_of(buttons.begin(), buttons.end(),
                        [](QPushButton* b) { return b->isDefault() && b->isVisible(); })) {
            QDialog::keyPressEvent(e);
            return;
        }
        e->accept();
        if (auto* focused = qobject_cast<QPushButton*>(focusWidget())) {
            if (focused->isEnabled())
                focused->click();
            return;
        }
        const CWnd* dlg = CWnd::FromWidget(this);
        const CWnd* ok = dlg ? dlg->GetDlgItem(IDOK) : nullptr;
        if (!ok || !ok->GetWidget() || ok->GetWidget()->isEnabled())
            Command(IDOK);
    }

private:
    void Command(int id)
    {
        if (CWnd* p = CWnd::FromWidget(this))
            p->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
};

void Notify(QWidget* ctrl, int id, int code)
{
    CWnd* pCtrl = CWnd::FromWidget(ctrl);
    CWnd* pParent = pCtrl ? pCtrl->GetParent() : nullptr;
    if (pParent)
        pParent->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(pCtrl->m_hWnd));
}

// Makes one template control with its notifications and its wrapper.
// A template text written as a language key ("IDS_...", "IDOK") shows the
// table's text, so a dialog speaks the program's language.
QString TemplateText(const std::wstring& text)
{
    const bool key =
        text.size() >= 2 && text[0] >= L'A' && text[0] <= L'Z' && std::all_of(text.begin(), text.end(), [](wchar_t ch) {
            return (ch >= L'A' && ch <= L'Z') || (ch >= L'0' && ch <= L'9') || ch == L'_';
        });
    return kvt::ToQString(key ? kvt::UiText(text.c_str()).GetString() : text.c_str());
}

std::unique_ptr<CWnd> MakeControl(QWidget* parent, const kvt::DialogControl& c)
{
    const QString text = c.kind == kvt::CtrlKind::Edit ? QString::fromStdWString(c.text) : TemplateText(c.text);
    QWidget* w = nullptr;
    std::unique_ptr<CWnd> wrapper;
    const int id = c.id;
    switch (c.kind) {
        case kvt::CtrlKind::Static:
        case kvt::CtrlKind::Picture: {
            auto* l = new QLabel(text, parent);
            l->setWordWrap(true);
            w = l;
            wrapper = std::make_unique<CStatic>();
            break;
        }
        case kvt::CtrlKind::Edit: {
            if (c.style & ES_MULTILINE) {
                auto* p = new QPlainTextEdit(text, parent);
                p->setReadOnly(c.style & ES_READONLY);
                w = p;
            } else {
                auto* e = new QLineEdit(text, parent);
                if (c.style & ES_PASSWORD)
                    e->setEchoMode(QLineEdit::Password);
                e->setReadOnly(c.style & ES_READONLY);
                QObject::connect(e, &QLineEdit::textChanged, e, [e, id] { Notify(e, id, EN_CHANGE); });
                w = e;
            }
            wrapper = std::make_unique<CEdit>();
            break;
        }
        case kvt::CtrlKind::Button:
        case kvt::CtrlKind::CheckBox:
        case kvt::CtrlKind::Radio: {
            QAbstractButton* b;
            if (c.kind == kvt::CtrlKind::CheckBox)
                b = new QCheckBox(text, parent);
            else if (c.kind == kvt::CtrlKind::Radio)
                b = new QRadioButton(text, parent);
            else {
                auto* pb = new QPushButton(text, parent);
                pb->setAutoDefault(false);
                pb->setDefault(c.style & BS_DEFPUSHBUTTON);
                b = pb;
            }
            QObject::connect(b, &QAbstractButton::clicked, b, [b, id] { Notify(b, id, BN_CLICKED); });
            w = b;
            wrapper = std::make_unique<CButton>();
            break;
        }
        case kvt::CtrlKind::GroupBox:
            w = new QGroupBox(text, parent);
            wrapper = std::make_unique<CButton>();
            break;
        case kvt::CtrlKind::ComboBox: {
            auto* cb = new QComboBox(parent);
            cb->setEditable((c.style & 0x3) == CBS_DROPDOWN);
            QObject::connect(cb, &QComboBox::activated, cb, [cb, id] { Notify(cb, id, CBN_SELCHANGE); });
            w = cb;
            wrapper = std::make_unique<CComboBox>();
            break;
        }
        case kvt::CtrlKind::ListBox: {
            auto* lw = new QListWidget(parent);
            QObject::connect(lw, &QListWidget::currentRowChanged, lw, [lw, id] { Notify(lw, id, LBN_SELCHANGE); });
            QObject::connect(lw, &QListWidget::itemDoubleClicked, lw, [lw, id] { Notify(lw, id, LBN_DBLCLK); });
            w = lw;
            wrapper = std::make_unique<CListBox>();
            break;
        }
        case kvt::CtrlKind::ListCtrl:
            w = kvt::NewListCtrlWidget(parent);
            wrapper = std::make_unique<CListCtrl>();
            break;
    }
    w->setGeometry(c.x, c.y, c.cx, c.cy);
    if (c.style & WS_DISABLED)
        w->setEnabled(false);
    // The window classes of the system's controls (the key routing reads them).
    const wchar_t* cls = L"Button";
    switch (c.kind) {
        case kvt::CtrlKind::Static:
        case kvt::CtrlKind::Picture:
            cls = L"Static";
            break;
        case kvt::CtrlKind::Edit:
            cls = L"Edit";
            break;
        case kvt::CtrlKind::ComboBox:
            cls = L"ComboBox";
            break;
        case kvt::CtrlKind::ListBox:
            cls = L"ListBox";
            break;
        case kvt::CtrlKind::ListCtrl:
            cls = L"SysListView32";
            break;
        default:
            break;
    }
    wrapper->AttachWidget(w, (UINT)id, false, cls);
    return wrapper;
}

bool ScreenAvailable()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}
}  // namespace

namespace kvt {
ModalDialogHook SetModalDialogHook(ModalDialogHook hook)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    ModalDialogHook old = std::move(g_hook);
    g_hook = std::move(hook);
    return old;
}
}  // namespace kvt

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
ON_WM_CLOSE()
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog()
{
    if (m_hWnd)
        DestroyWindow();
    m_controls.clear();
}

BOOL CDialog::CreateDialogWindow(CWnd* pParentWnd)
{
    if (m_hWnd)
        return FALSE;
    BOOL ok = FALSE;
    kvt::RunOnUiThread([&] {
        CWnd* pParent = pParentWnd ? pParentWnd : AfxGetMainWnd();
        QWidget* parent = pParent && pParent->GetWidget() ? pParent->GetWidget()->window() : nullptr;
        auto* dlg = new DialogWidget(parent);
        const kvt::DialogTemplate* t = kvt::FindDialogTemplate(m_nIDTemplate);
        if (t) {
            dlg->setWindowTitle(TemplateText(t->caption));
            dlg->resize(t->cx, t->cy);
        }
        AttachWidget(dlg, 0, true, L"#32770");
        m_controls.clear();
        if (t)
            for (const kvt::DialogControl& c : t->controls)
                m_controls.push_back(MakeControl(dlg, c));
        m_bEnded = false;
        m_nModalResult = -1;
        OnInitDialog();
        ok = TRUE;
    });
    return ok;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    if (nIDTemplate)
        m_nIDTemplate = nIDTemplate;
    m_bModal = false;
    return CreateDialogWindow(pParentWnd ? pParentWnd : m_pParentWnd);
}

INT_PTR CDialog::DoModal()
{
    INT_PTR result = IDCANCEL;
    kvt::RunOnUiThread([&] {
        m_bModal = true;
        if (!CreateDialogWindow(m_pParentWnd))
            return;
        kvt::ModalDialogHook hook;
        {
            std::lock_guard<std::mutex> lock(g_hookMutex);
            hook = g_hook;
        }
        auto* dlg = static_cast<QDialog*>(GetWidget());
        if (!m_bEnded && dlg) {
            if (hook) {
                dlg->show();
                hook(this);
                if (!m_bEnded)
                    EndDialog(IDCANCEL);
            } else if (!ScreenAvailable()) {
                EndDialog(IDCANCEL);
            } else {
                dlg->setWindowModality(Qt::ApplicationModal);
                dlg->show();
                QEventLoop loop;
                QObject::connect(dlg, &QDialog::finished, &loop, &QEventLoop::quit);
                // A dialog destroyed with its owner ends its loop too.
                QObject::connect(dlg, &QObject::destroyed, &loop, &QEventLoop::quit);
                kvt::CModalLoopWatch watch(loop);
                if (!m_bEnded && !kvt::IsQuitPosted())
                    loop.exec();
            }
        }
        result = m_nModalResult;
        if (m_hWnd)
            DestroyWindow();
        m_controls.clear();
        m_bModal = false;
    });
    return result;
}

void CDialog::EndDialog(int nResult)
{
    kvt::OnUiVoid([&] {
        m_nModalResult = nResult;
        m_bEnded = true;
        if (auto* dlg = qobject_cast<QDialog*>(GetWidget())) {
            if (m_bModal)
                dlg->done(nResult);
            else
                dlg->hide();
        }
    });
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    return kvt::OnUi<BOOL>([&]() -> BOOL {
        CDataExchange dx(this, bSaveAndValidate);
        DoDataExchange(&dx);
        return dx.m_bFailed ? FALSE : TRUE;
    });
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl)
{
    if (pWndCtrl)
        pWndCtrl->SetFocus();
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::OnClose()
{
    OnCancel();
}
