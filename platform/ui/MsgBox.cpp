/*
 * Turns a Windows-style message box call into an answer id. The global entry points at the end all
 * pass through ShowMessageBox, which tries an installed handler first, then the printed fallback
 * when there is no screen, and last a Qt box run on the UI thread. That box waits in an event loop
 * of its own, which a posted quit can end. The handler is the state shared between calls, and a
 * mutex guards it.
 */
#include "MsgBox.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <cstdio>
#include <mutex>

#include "CodePage.h"
#include "QuitRequest.h"
#include "UiThread.h"
#include "WidgetText.h"
#include "Wnd.h"

namespace kvt {
namespace {
std::mutex g_msgBoxMutex;
MessageBoxHandler g_handler;

}  // namespace

bool ScreenAvailable()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

namespace {
// Runs on the UI thread and blocks until the box is answered, destroyed or ended from outside. The
// result is an id from the table built below or the cautious answer, never the internal -1.
int ShowQtBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type)
{
    // On the heap and watched: a box whose owner goes while it is shown (the
    // main window closing under it) is deleted with the owner, never twice.
    CWnd* pOwner = CWnd::FromHandle(owner);
    QPointer<QMessageBox> box =
        new QMessageBox(pOwner && pOwner->GetWidget() ? pOwner->GetWidget()->window() : nullptr);
    box->setText(QString::fromStdWString(text));
    // A null caption reaches this point as an empty string, so it too shows the application name.
    box->setWindowTitle(caption.empty() ? QCoreApplication::applicationName() : QString::fromStdWString(caption));
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND:
            box->setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            box->setIcon(QMessageBox::Question);
            break;
        case MB_ICONEXCLAMATION:
            box->setIcon(QMessageBox::Warning);
            break;
        case MB_ICONASTERISK:
            box->setIcon(QMessageBox::Information);
            break;
        default:
            break;
    }
    struct Btn {
        QMessageBox::StandardButton b;
        int id;
    };
    // The order matters: index 1 is what MB_DEFBUTTON2 selects, and DefaultMessageBoxAnswer relies
    // on the same order.
    std::vector<Btn> buttons;
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        case MB_ABORTRETRYIGNORE:
            buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
            break;
        case MB_YESNOCANCEL:
            buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        case MB_YESNO:
            buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
            break;
        case MB_RETRYCANCEL:
            buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        default:
            buttons = {{QMessageBox::Ok, IDOK}};
            break;
    }
    QMessageBox::StandardButtons all;
    for (const Btn& b : buttons)
        all |= b.b;
    box->setStandardButtons(all);
    // MB_YESNO with MB_DEFBUTTON2 gives index 1, the No button. A box with a single button stays
    // at 0, so the index cannot run past the list.
    const size_t def = (type & MB_DEFBUTTON2) && buttons.size() > 1 ? 1 : 0;
    // Comes after setStandardButtons, because the default has to be a button the box already
    // holds.
    box->setDefaultButton(buttons[def].b);
    if (type & MB_TOPMOST)
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
    // A loop of its own that a stop or a quit can end (the box then counts
    // as closed without a button).
    box->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    QObject::connect(box, &QDialog::finished, &loop, &QEventLoop::quit);
    // If the owner deletes the box, finished may not arrive, so destroyed ends the loop too.
    QObject::connect(box, &QObject::destroyed, &loop, &QEventLoop::quit);
    // Matches no button, so it stands for a box that ended without a click.
    int r = -1;
    {
        // Registers the loop so that PostQuit and EndModalLoops can exit it. The inner scope takes
        // it off the list while the loop still exists.
        CModalLoopWatch watch(loop);
        // With a quit already posted the box is never shown; r stays -1 and the cautious answer is
        // returned.
        if (!IsQuitPosted()) {
            box->show();
            loop.exec(QEventLoop::DialogExec);
        }
        // A loop ended from outside leaves the box on screen. The pointer is tested each time
        // because it turns null when the box goes with its owner.
        if (box && box->isVisible())
            box->hide();
        if (box && box->clickedButton())
            r = box->standardButton(box->clickedButton());
    }
    delete box;
    // Translates Qt's button value into the Windows id: a click on No in an MB_YESNO box returns
    // IDNO.
    for (const Btn& b : buttons)
        if (r == b.b)
            return b.id;
    return CautiousMessageBoxAnswer(type);
}
}  // namespace

// The exchange happens under the lock, and the old handler is returned so that the caller can put
// it back later.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard<std::mutex> lock(g_msgBoxMutex);
    MessageBoxHandler old = std::move(g_handler);
    g_handler = std::move(handler);
    return old;
}

// Must agree with the button order in ShowQtBox: MB_ABORTRETRYIGNORE gives IDABORT, or IDRETRY
// with MB_DEFBUTTON2.
int DefaultMessageBoxAnswer(UINT type)
{
    const bool second = (type & MB_DEFBUTTON2) != 0;
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return second ? IDCANCEL : IDOK;
        case MB_ABORTRETRYIGNORE:
            return second ? IDRETRY : IDABORT;
        case MB_YESNOCANCEL:
        case MB_YESNO:
            return second ? IDNO : IDYES;
        case MB_RETRYCANCEL:
            return second ? IDCANCEL : IDRETRY;
        default:
            return IDOK;
    }
}

// Ignores the default button flags: for MB_OKCANCEL this gives IDCANCEL where
// DefaultMessageBoxAnswer may give IDOK. A box with OK alone has no other answer than IDOK.
int CautiousMessageBoxAnswer(UINT type)
{
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
        case MB_YESNOCANCEL:
        case MB_RETRYCANCEL:
            return IDCANCEL;
        case MB_YESNO:
            return IDNO;
        case MB_ABORTRETRYIGNORE:
            return IDABORT;
        default:
            return IDOK;
    }
}

// Null text or caption becomes an empty string. The handler, when there is one, runs on the
// calling thread and its return value is passed on unchanged.
int ShowMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type)
{
    MessageBoxRequest req{owner, text ? text : L"", caption ? caption : L"", type};
    MessageBoxHandler handler;
    {
        // The handler is copied and called after the lock is released, so it may itself show a box
        // or install another handler without deadlocking.
        std::lock_guard<std::mutex> lock(g_msgBoxMutex);
        handler = g_handler;
    }
    if (handler)
        return handler(req);
    if (!ScreenAvailable()) {
        std::fprintf(stderr, "[message] %s\n", WideToUtf8Str(req.text).c_str());
        return DefaultMessageBoxAnswer(type);
    }
    int result = DefaultMessageBoxAnswer(type);
    // The lambda captures locals by reference, so the call has to finish before this function
    // returns.
    RunOnUiThread([&] { result = ShowQtBox(owner, req.text, req.caption, type); });
    return result;
}

}  // namespace kvt

// Has neither owner nor caption, so a Qt box gets no parent and carries the application name. The
// help id is ignored.
int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT /*nIDHelp*/)
{
    return kvt::ShowMessageBox(nullptr, lpszText, nullptr, nType);
}

int MessageBox(HWND hWnd, LPCTSTR lpText, LPCTSTR lpCaption, UINT uType)
{
    return kvt::ShowMessageBox(hWnd, lpText, lpCaption, uType);
}

int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType)
{
    return kvt::ShowMessageBox(hWnd, lpText, lpCaption, uType);
}
