// A posted quit ends the program as a quit message does on Windows: every
// loop that runs ends, modal ones included, whatever a window says to a close.
// A second stop signal under the save prompt of a modified drawing relies on it.
#include "QuitRequest.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

namespace {

// A main window with a modified document: it refuses to close.
class CRefusingWindow : public QWidget {
protected:
    void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

TEST(QuitRequestTest, APostedQuitEndsAPromptAndTheLoopUnderAWindowThatRefusesToClose)
{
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

}  // namespace
