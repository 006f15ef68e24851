// A posted quit ends the program as a quit message does on Windows: every
// loop that runs ends, modal ones included, whatever a window says to a close.
// A second stop signal under the save prompt of a modified drawing relies on it.
#include "QuitRequest.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include "FrameWnd.h"
#include "WinApp.h"

namespace {

// A main window with a modified document: it refuses to close.
class CRefusingWindow : public QWidget {
protected:
    void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

TEST(QuitRequestTest, APostedQuitEndsAPromptAndTheLoopUnderAWindowThatRefusesToClose)
{
    kvt::EnsureApplication();
    CRefusingWindow frame;
    frame.show();
    bool promptEnded = false;
    QTimer::singleShot(0, [&] {
        QMessageBox prompt(QMessageBox::Question, "KvtApp", "Save the drawing?",
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, &frame);
        QTimer::singleShot(50, [] { kvt::PostQuit(); });
        prompt.exec();
        promptEnded = true;
    });
    QTimer::singleShot(10000, [] { QCoreApplication::exit(2); });  // a guard, not the answer
    const int code = QCoreApplication::exec();
    kvt::TakeQuit();
    EXPECT_TRUE(promptEnded);
    EXPECT_EQ(0, code) << "the loop ran on after the quit";
}

// The main window's end before the message loop ran ends that loop before
// it starts; an application that ends with the quit still asked takes it
// along, so the next application's loop and prompts run.
TEST(QuitRequestTest, AQuitAskedBeforeTheLoopEndsOnlyItsOwnApplicationsLoop)
{
    kvt::EnsureApplication();
    // Whether the application's message loop ran.
    const auto loopRuns = [](CWinApp& app) {
        QObject scope;
        bool ran = false;
        QTimer::singleShot(0, &scope, [&] {
            ran = true;
            QCoreApplication::exit(0);
        });
        QTimer::singleShot(10000, &scope, [] { QCoreApplication::exit(2); });  // a guard
        app.Run();
        return ran;
    };
    const auto endMainWindow = [](CWinApp& app) {
        CFrameWnd frame;
        ASSERT_TRUE(frame.LoadFrame(0));
        app.m_pMainWnd = &frame;
        frame.DestroyWindow();
        EXPECT_EQ(nullptr, app.m_pMainWnd);
    };
    {
        CWinApp first;
        endMainWindow(first);
        EXPECT_TRUE(kvt::IsQuitPosted());
        EXPECT_FALSE(loopRuns(first)) << "the quit ends the loop before it starts";
        endMainWindow(first);
    }
    EXPECT_FALSE(kvt::IsQuitPosted()) << "a prompt of the program would not show";
    {
        QEventLoop modal;  // as a dialog of Qt's own runs
        bool ran = false;
        QTimer::singleShot(0, &modal, [&] {
            ran = true;
            modal.exit(0);
        });
        QTimer::singleShot(10000, &modal, [&] { modal.exit(2); });
        EXPECT_EQ(0, modal.exec());
        EXPECT_TRUE(ran) << "a modal loop would end before it starts";
    }
    CWinApp next;
    EXPECT_TRUE(loopRuns(next));
}

}  // namespace
