// The store of the variable texts' next values is on disk when a mark goes
// on: its new contents and the folder entry that names them. Without the
// folder's sync a power cut soon after a mark can bring the old store back,
// and the next start marks serial numbers already marked.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <memory>

#include "Fonts.h"
#include "ResetVarTxt.h"
#include "TestSupport.h"
#include "VartextPar.h"

namespace {
std::atomic<dev_t> g_syncWatchDev{0};
std::atomic<ino_t> g_syncWatchIno{0};
std::atomic<int> g_syncWatchCount{0};
}  // namespace

// This program's own fsync, which the library's calls reach before the C
// library's: it counts the syncs of the watched folder and passes every call on.
extern "C" int fsync(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == g_syncWatchDev && st.st_ino == g_syncWatchIno)
        ++g_syncWatchCount;
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

TEST(VarStoreSyncTest, TheStoresFolderIsSyncedWhenAMarkStoresItsNextValues)
{
    EnsureGuiApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.path()).constData(), &st), 0);
    g_syncWatchDev = st.st_dev;
    g_syncWatchIno = st.st_ino;
    const QString store = dir.filePath("VarCurValue.dat");
    CResetVarTxt::Instance()->SetStorePath(CString(store.toStdWString().c_str()));

    VARTEXT_PAR vp;
    vp.nMode = 1;
    auto sn = std::make_unique<TEXT_SN_PAR>();
    sn->llStart = sn->llCurrent = 41;
    vp.AddPart(std::move(sn));
    CFonts text;
    text.SetFonts(vp.GetText(1), 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), vp);
    ASSERT_TRUE(text.UpdateToNextShape());

    // A first store (the file is new) and a second one over it: both entries go to disk.
    for (int round = 1; round <= 2; ++round) {
        ASSERT_TRUE(text.UpdateToNextShape());
        g_syncWatchCount = 0;
        CResetVarTxt::Instance()->SaveVarCurValue({&text}, CString(dir.filePath("d.qdxx").toStdWString().c_str()));
        EXPECT_EQ(CResetVarTxt::Instance()->GetSavedCount(), 1);
        EXPECT_GE(g_syncWatchCount.load(), 1) << "round " << round;
        ASSERT_TRUE(QFile::exists(store));
    }
    CResetVarTxt::Instance()->SetStorePath(L"");
}
