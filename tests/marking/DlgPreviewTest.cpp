// The preview window driven as a user would: the path shows red, play
// retraces it in cyan to the end (the play picture back; a resize keeps what
// was retraced), faster and slower step the delay, quit closes and rewinds.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "Button.h"
#include "DlgPreview.h"
#include "UiThread.h"
#include "WinApp.h"

namespace {

bool WaitFor(const std::function<bool()>& done, DWORD ms = 5000)
{
    return kvt::WaitWhilePumping(done, ms) == WAIT_OBJECT_0;
}

void Click(CDialog* dlg, int id)
{
    auto* b = dynamic_cast<CButton*>(dlg->GetDlgItem(id));
    ASSERT_NE(nullptr, b) << id;
    b->Click();
}

}  // namespace

TEST(DlgPreviewTest, PlaysThePathToItsEndAndQuits)
{
    kvt::EnsureApplication();
    // Two polylines: (20,20)-(120,20)-(120,80), then (200,20)-(260,20).
    const std::vector<tagPreviewPoint> pts = {
        {0, 20, 20, 0}, {0, 120, 20, 0}, {0, 120, 80, 0}, {1, 200, 20, 0}, {1, 260, 20, 0}};
    tagPreviewState& st = kvt::preview::State();
    st = tagPreviewState();
    bool checked = false;
    kvt::ModalDialogHook prev = kvt::SetModalDialogHook([&](CDialog* d) {
        auto* dlg = dynamic_cast<CDlgPreview*>(d);
        ASSERT_NE(nullptr, dlg);
        ASSERT_NE(nullptr, dlg->GetImage());
        const QImage& img = *dlg->GetImage();
        ASSERT_GT(img.width(), 270);
        EXPECT_EQ(QColor(Qt::red).rgb(), img.pixel(70, 20));
        EXPECT_EQ(QColor(Qt::black).rgb(), img.pixel(160, 20)) << "nothing joins two polylines";

        // Faster five times from 50: 40, 30, 20, 10, 9; slower once: 10.
        for (int i = 0; i < 5; ++i)
            Click(dlg, IDC_BTN_SPEEDUP);
        EXPECT_EQ(9, st.nDelay);
        Click(dlg, IDC_BTN_SPEEDDOWN);
        EXPECT_EQ(10, st.nDelay);

        // A resize redraws the picture whole: what was retraced stays cyan,
        // during the run and after its end.
        QWidget* window = dlg->GetWidget();
        ASSERT_NE(nullptr, window);
        const QSize full = img.size();
        const auto resize = [&](int cx, int cy) {
            window->setWindowState(Qt::WindowNoState);
            window->resize(cx, cy);
            return WaitFor([&] { return dlg->GetImage()->width() == cx; });
        };
        Click(dlg, IDC_BTN_PREVIEW);
        EXPECT_TRUE(dlg->IsRunning());
        EXPECT_TRUE(WaitFor([&] { return st.nIndex >= 2 || st.nState == PREVIEW_FINISHED; }));
        EXPECT_TRUE(resize(full.width() - 10, full.height() - 10));
        EXPECT_TRUE(WaitFor([&] { return st.nState == PREVIEW_FINISHED && !dlg->IsRunning(); }));
        EXPECT_EQ(1, st.nIndex);
        EXPECT_TRUE(resize(full.width() - 20, full.height() - 20));
        const QImage& done = *dlg->GetImage();
        EXPECT_EQ(QColor(Qt::cyan).rgb(), done.pixel(70, 20));
        EXPECT_EQ(QColor(Qt::cyan).rgb(), done.pixel(120, 50));
        EXPECT_EQ(QColor(Qt::cyan).rgb(), done.pixel(230, 20));

        // Play again, pause at once: the rest stays red; stop shows all red.
        Click(dlg, IDC_BTN_PREVIEW);
        EXPECT_EQ(QColor(Qt::red).rgb(), dlg->GetImage()->pixel(70, 20));
        Click(dlg, IDC_BTN_PREVIEW);
        EXPECT_EQ(PREVIEW_PAUSED, st.nState);
        Click(dlg, IDC_BTN_STOP);
        EXPECT_EQ(PREVIEW_STOPPED, st.nState);
        EXPECT_EQ(QColor(Qt::red).rgb(), dlg->GetImage()->pixel(230, 20));
        Click(dlg, IDC_BTN_QUIT);
        checked = true;
    });
    CDlgPreview dlg(pts);
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    kvt::SetModalDialogHook(prev);
    EXPECT_TRUE(checked);
    EXPECT_EQ(PREVIEW_STOPPED, st.nState);
    EXPECT_EQ(1, st.nIndex);
    EXPECT_EQ(10, st.nDelay) << "the speed lasts for the run";
}
