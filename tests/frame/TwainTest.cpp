#include "Twain.h"

#include <gtest/gtest.h>

#include <memory>

#include "Messages.h"

namespace {

// The images go nowhere: these tests look at loading only.
class CTwainProbe : public CTwain {
protected:
    bool DeliverImage(const QImage&, int) override { return true; }
};

class CNoTarget : public kvt::IMessageTarget {
public:
    bool Post(UINT, WPARAM, LPARAM) override { return true; }
    LRESULT Send(UINT, WPARAM, LPARAM) override { return 0; }
};

class TwainTest : public ::testing::Test {
protected:
    void SetUp() override { m_hWnd = kvt::RegisterMessageTarget(std::make_shared<CNoTarget>()); }
    void TearDown() override
    {
        CTwain::SetTwainLibraryName("libsane.so.1");
        kvt::UnregisterMessageTarget(m_hWnd);
    }
    HWND m_hWnd = nullptr;
};

}  // namespace

TEST_F(TwainTest, LoadsTheManagerOnceAndFreesItWhenUnloaded)
{
    CTwainProbe twain;
    if (!twain.InitTwain(m_hWnd))
        GTEST_SKIP() << "libsane.so.1 is not installed";
    void* library = twain.m_hTwainDLL;
    EXPECT_NE(nullptr, twain.m_pDSMProc);
    // Loaded already: the same library, whatever window is given now.
    EXPECT_EQ(1, twain.InitTwain(nullptr));
    EXPECT_EQ(library, twain.m_hTwainDLL);
    twain.UnloadTwain();
    EXPECT_EQ(nullptr, twain.m_hTwainDLL);
    EXPECT_EQ(nullptr, twain.m_pDSMProc);
}

// A library loaded ahead is the one the next load takes, unless another
// library was named since; later loads load again as before.
TEST_F(TwainTest, TakesTheLibraryLoadedAheadWhenItIsStillTheNamedOne)
{
    CTwainProbe ahead;
    CTwain::PreloadTwain();
    if (!ahead.InitTwain(m_hWnd))
        GTEST_SKIP() << "libsane.so.1 is not installed";
    EXPECT_NE(nullptr, ahead.m_pDSMProc);
    CTwain::PreloadTwain();
    CTwain::SetTwainLibraryName("libkvt-no-such-scanner.so");
    CTwainProbe renamed;
    EXPECT_EQ(0, renamed.InitTwain(m_hWnd)) << "the library named now, not the one loaded ahead";
    CTwain::SetTwainLibraryName("libsane.so.1");
    CTwainProbe plain;
    EXPECT_EQ(1, plain.InitTwain(m_hWnd));
    ahead.UnloadTwain();
    plain.UnloadTwain();
}

TEST_F(TwainTest, FailsWithoutWindowLibraryOrEntry)
{
    struct Case {
        const char* library;
        bool window;
    } cases[] = {
        {"libsane.so.1", false},              // no window: the library is not touched
        {"libkvt-no-such-scanner.so", true},  // cannot load
        {"libm.so.6", true},                  // loads, but has no manager entry
    };
    for (const Case& c : cases) {
        CTwain::SetTwainLibraryName(c.library);
        CTwainProbe twain;
        EXPECT_EQ(0, twain.InitTwain(c.window ? m_hWnd : reinterpret_cast<HWND>(uintptr_t(0x7fff0001)))) << c.library;
        EXPECT_EQ(nullptr, twain.m_hTwainDLL) << c.library;
        EXPECT_EQ(nullptr, twain.m_pDSMProc) << c.library;
    }
}
