// A message box shown on a screen and closed without a button answers the
// choice that changes nothing: a stop signal ends it as the program's stop
// does (its modal loops ended), the program's end ends it (a posted quit,
// and every box asked after it), the window closes under it. The boxes are
// real Qt boxes on an X server of the test's own, in a second process (a
// process holds one application, and this one's may be offscreen).
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "MsgBox.h"
#include "QuitRequest.h"
#include "WinApp.h"
#include "XvfbScreen.h"

namespace {

struct BoxKind {
    const char* name;
    UINT type;
    int answer;  // the cautious choice
};
const BoxKind kKinds[] = {
    {"YesNo", MB_YESNO | MB_ICONQUESTION, IDNO},
    {"YesNoDefaultNo", MB_YESNO | MB_DEFBUTTON2, IDNO},
    {"YesNoCancel", MB_YESNOCANCEL | MB_ICONQUESTION, IDCANCEL},
    {"OkCancel", MB_OKCANCEL, IDCANCEL},
    {"RetryCancel", MB_RETRYCANCEL, IDCANCEL},
    {"AbortRetryIgnore", MB_ABORTRETRYIGNORE, IDABORT},
    {"Ok", MB_OK | MB_ICONINFORMATION, IDOK},
};

// How the box goes without a button being pressed.
const char* const kWays[] = {"stop", "quit", "close"};

// Shows a box of that type and, once it is on the screen, does `end`; the
// box's answer, or -1 when it never showed.
int AnswerWhenShown(UINT type, const std::function<void(QWidget*)>& end)
{
    bool shown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!shown && box && box->windowHandle() && box->windowHandle()->isExposed()) {
            shown = true;
            end(box);
        }
    });
    watch.start(20);
    const int answer = kvt::ShowMessageBox(nullptr, L"Go on?", L"MsgBoxTest", type);
    return shown ? answer : -1;
}

// Run by the test below in a second process on its X server: prints one
// line "kind way answer" per box, and "after" for a box asked once the
// program's end was posted.
TEST(MsgBoxTest, ClosedWithoutAButtonChild)
{
    if (!std::getenv("KVT_MSGBOX_CHILD"))
        GTEST_SKIP() << "runs only as the child of AQuestionClosedWithoutAButtonAnswersItsCautiousChoice";
    kvt::EnsureApplication();
    ASSERT_TRUE(kvt::ScreenAvailable());
    for (const BoxKind& k : kKinds) {
        const int stop = AnswerWhenShown(k.type, [](QWidget*) { kvt::EndModalLoops(); });
        const int quit = AnswerWhenShown(k.type, [](QWidget*) { kvt::PostQuit(); });
        const int after = kvt::ShowMessageBox(nullptr, L"And now?", L"MsgBoxTest", k.type);
        kvt::TakeQuit();
        // The quit ended the application's loop too: one run of it takes the
        // end back, so that the next box shows.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        const int close = AnswerWhenShown(k.type, [](QWidget* box) { box->close(); });
        std::printf("%s stop %d\n%s quit %d\n%s after %d\n%s close %d\n", k.name, stop, k.name, quit, k.name, after,
                    k.name, close);
    }
    std::fflush(stdout);
}

TEST(MsgBoxTest, AQuestionClosedWithoutAButtonAnswersItsCautiousChoice)
{
    kvt::EnsureApplication();
    kvt::test::XvfbScreen screen;
    if (const std::string why = screen.Start(); !why.empty())
        GTEST_SKIP() << why;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    screen.Use(env);
    env.insert("KVT_MSGBOX_CHILD", "1");
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()),
                {"--gtest_filter=MsgBoxTest.ClosedWithoutAButtonChild"});
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_TRUE(child.waitForFinished(120000)) << "the boxes did not end";
    ASSERT_EQ(0, child.exitCode()) << child.readAllStandardOutput().toStdString();
    std::map<std::string, int> answers;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(' ');
        if (f.size() == 3)
            answers[(f[0] + " " + f[1]).toStdString()] = f[2].toInt();
    }
    for (const BoxKind& k : kKinds)
        for (const char* way : kWays) {
            const std::string key = std::string(k.name) + " " + way;
            ASSERT_TRUE(answers.count(key)) << key << ": no answer";
            EXPECT_EQ(k.answer, answers[key]) << key << (answers[key] == -1 ? ": the box did not show" : "");
        }
    for (const BoxKind& k : kKinds) {
        const std::string key = std::string(k.name) + " after";
        EXPECT_EQ(k.answer, answers[key]) << key;
    }
}

}  // namespace
