/*
 * Talks to one card through the marking manager to report its state and to rewrite the application
 * area of its flash. Each exchange is a command built by Command and sent by Send, except the page
 * packets, which go out as raw data. Update runs the steps in a fixed order: read the file, leave
 * the application image, check version and flash, erase, write, restart, verify. Erase and write
 * return before the flash is done, so each is followed by a busy wait. Texts and questions go
 * through the callbacks in tagFpgaUpdateUi, which are called unchecked and must all be set.
 */
#include "FpgaUpdater.h"

#include <sys/stat.h>

#include "Files.h"
#include "Kernel.h"
#include "Lang.h"
#include "MarkMgr.h"

namespace {

// Codes go out high byte first. The page write, 0x0132, is not among them because BuildPage puts
// it straight into the packet.
const WORD kCmdEnd = 0x0000;
const WORD kCmdBegin = 0x0001;
const WORD kCmdVersion = 0x0110;
const WORD kCmdBusy = 0x0130;
const WORD kCmdErase = 0x0131;
const WORD kCmdFlashIdStart = 0x0135;
const WORD kCmdFlashId = 0x0136;
const WORD kCmdStatus = 0x0140;
const WORD kCmdReconfigure = 0x0141;
const int kPollMs = 10;
const int kSwitchMs = 2000;
const wchar_t* const kWantedVersion = L"10.13";

CString FpgaText(const wchar_t* key)
{
    return CLang::Instance()->GetString(key);
}

// Big-endian value of n bytes, at most 4 for the result to fit: 01 02 gives 258.
unsigned FpgaBe(const BYTE* p, int n)
{
    unsigned v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

enum class ImageRead { OK, UNREADABLE, TOO_SMALL, TOO_LARGE };

// The whole image: a regular file only (a pipe or a device is never read or
// waited on), of kMinImage to kMaxImage bytes.
ImageRead ReadImageFile(const CString& path, std::vector<BYTE>& bytes)
{
    struct stat st {};
    if (::stat(kvt::FsPath(path.GetString()).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return ImageRead::UNREADABLE;
    // Judged from the file's size, so an oversized file is refused without being read.
    if (st.st_size > off_t(CFpgaUpdater::kMaxImage))
        return ImageRead::TOO_LARGE;
    std::string data;
    if (!kvt::ReadFileBytes(path.GetString(), data, CFpgaUpdater::kMaxImage))
        return ImageRead::UNREADABLE;
    // Measured on the bytes actually read, not on the size reported earlier.
    if (data.size() < CFpgaUpdater::kMinImage)
        return ImageRead::TOO_SMALL;
    bytes.assign(data.begin(), data.end());
    return ImageRead::OK;
}

}  // namespace

CFpgaUpdater::CFpgaUpdater(CMarkMgr& mgr, const CString& devId) : m_mgr(mgr), m_strDevId(devId)
{
    m_sleep = [](int ms) { Sleep(DWORD(ms)); };
}

void CFpgaUpdater::Pause(int ms)
{
    if (m_sleep)
        m_sleep(ms);
}

// Mirrors the bit order, bit 0 becoming bit 7: 0x16 (00010110) becomes 0x68 (01101000). Applying
// it twice restores the byte.
BYTE CFpgaUpdater::ReverseBits(BYTE b)
{
    BYTE r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1u << i))
            r = BYTE(r | (0x80u >> i));
    return r;
}

tagOrvCMD CFpgaUpdater::Command(WORD code, DWORD address)
{
    tagOrvCMD cmd;
    cmd.byData[0] = BYTE(code >> 8);
    cmd.byData[1] = BYTE(code);
    // Only the erase command carries an address, high byte first in bytes 2 to 5: sector 0x110000
    // gives 00 11 00 00. For other codes the argument is ignored.
    if (code == kCmdErase)
        for (int i = 0; i < 4; ++i)
            cmd.byData[2 + i] = BYTE(address >> (24 - 8 * i));
    return cmd;
}

std::array<BYTE, CFpgaUpdater::kPacketBytes> CFpgaUpdater::BuildPage(const std::vector<BYTE>& image, int page)
{
    std::array<BYTE, kPacketBytes> p;
    // A last page that the image does not fill keeps 0xFF behind its data, the value of erased
    // flash.
    p.fill(0xFF);
    const DWORD address = kAppAddress + DWORD(kPageBytes) * DWORD(page);
    p[0] = 0x01;
    p[1] = 0x32;
    p[2] = 0x00;
    // Three address bytes are enough because the application area ends at 0x1FFFFF. Page 3 lies at
    // 0x100300 and gives 10 03 00.
    p[3] = BYTE(address >> 16);
    p[4] = BYTE(address >> 8);
    p[5] = BYTE(address);
    const size_t from = size_t(kPageBytes) * size_t(page);
    for (size_t i = 0; i < size_t(kPageBytes) && from + i < image.size(); ++i)
        p[6 + i] = image[from + i];
    return p;
}

const wchar_t* CFpgaUpdater::ReasonKey(BYTE status)
{
    static const wchar_t* const keys[] = {L"IDS_FPGA_CHECK2", L"IDS_FPGA_CHECK3", L"IDS_FPGA_CHECK4",
                                          L"IDS_FPGA_CHECK5", L"IDS_FPGA_CHECK6"};
    // Runs from the top bit down, so with several causes the highest wins: status 0x0C has bits 2
    // and 3 set and yields IDS_FPGA_CHECK3.
    for (int bit = 6; bit >= 2; --bit)
        if (status & (1u << bit))
            return keys[bit - 2];
    return L"";
}

bool CFpgaUpdater::Send(WORD code, tagOrvSTATE& state, DWORD address)
{
    return m_mgr.SendFactoryCMD(m_strDevId, Command(code, address), state) != FALSE;
}

bool CFpgaUpdater::ReadVersion(CString& text)
{
    tagOrvSTATE st;
    if (!Send(kCmdVersion, st))
        return false;
    const BYTE* d = st.byData;
    // The leading numbers are big-endian pairs: 00 0A 00 0D in bytes 2 to 5 prints as "10.13".
    // Update cuts its major and minor number out of this text, so the dots matter.
    text.Format(L"%d.%d.%d.%d(%d.%d.%d)", int(FpgaBe(d + 2, 2)), int(FpgaBe(d + 4, 2)), int(FpgaBe(d + 6, 2)),
                int(FpgaBe(d + 8, 4)), int(d[2]), int(d[3]), int(d[4]));
    return true;
}

// Takes three steps: start the read, poll while the card reports busy, then fetch the id. The
// lower-case hex format matters, as Update compares the text with "9d6015".
bool CFpgaUpdater::ReadFlashId(CString& text)
{
    tagOrvSTATE st;
    if (!Send(kCmdFlashIdStart, st))
        return false;
    for (int i = 0; i < 11; ++i) {
        tagOrvSTATE busy;
        if (!Send(kCmdBusy, busy))
            return false;
        if (busy.byData[2] != 1)
            break;
        Pause(kPollMs);
    }
    if (!Send(kCmdFlashId, st))
        return false;
    text.Format(L"%02x%02x%02x", st.byData[3], st.byData[4], st.byData[5]);
    return true;
}

bool CFpgaUpdater::ReadStatus(BYTE& status)
{
    tagOrvSTATE st;
    if (!Send(kCmdStatus, st))
        return false;
    // Stored only after an answer, so LastStatus keeps the previous byte when the card stays
    // silent.
    m_byStatus = status = st.byData[2];
    return true;
}

bool CFpgaUpdater::Reconfigure()
{
    tagOrvSTATE st;
    return Send(kCmdReconfigure, st);
}

bool CFpgaUpdater::EraseSector(DWORD offset)
{
    const DWORD address = kAppAddress + offset;
    tagOrvSTATE st;
    // The comparison catches an offset that overflows 32 bits: 0xFFF00000 would wrap to address 0,
    // below the application area. A true result means the command was accepted, not that the
    // sector is already erased.
    return address >= kAppAddress && Send(kCmdErase, st, address);
}

// Asks maxPolls + 1 times, so even 0 asks once; 1000 allows about ten seconds of pauses. False
// means either a failed command or a card still busy at the end, and Update reports both as busy.
bool CFpgaUpdater::WaitNotBusy(int maxPolls)
{
    for (int i = 0; i <= maxPolls; ++i) {
        tagOrvSTATE st;
        if (!Send(kCmdBusy, st))
            return false;
        if (st.byData[2] != 1)
            return true;
        Pause(kPollMs);
    }
    return false;
}

// Shows the text both on the status line and in a message box, and returns FAILED so that callers
// can leave in one statement.
CFpgaUpdater::Result CFpgaUpdater::Fail(const tagFpgaUpdateUi& ui, const CString& text)
{
    ui.status(text);
    ui.tell(text);
    return FAILED;
}

CFpgaUpdater::Result CFpgaUpdater::CommandFailed(const tagFpgaUpdateUi& ui, WORD code)
{
    CString text;
    text.Format(FpgaText(L"IDS_FPGA_ERR_COMMAND").GetString(), int(code));
    return Fail(ui, text);
}

bool CFpgaUpdater::ShowOutcome(const tagFpgaUpdateUi& ui, const CString& result)
{
    BYTE status = 0;
    if (!ReadStatus(status)) {
        Fail(ui, FpgaText(L"IDS_FPGA_ERR_NO_ANSWER"));
        return false;
    }
    CString text;
    // Bit 0 set means the application image is running; Update relies on the same bit to know when
    // it must switch to the factory image.
    if (status & 0x01) {
        CString version;
        if (!ReadVersion(version)) {
            Fail(ui, FpgaText(L"IDS_FPGA_ERR_NO_ANSWER"));
            return false;
        }
        text.Format(FpgaText(L"IDC_STATIC_FPGA_VERSION").GetString(), result.GetString(), version.GetString());
        ui.status(text);
        return true;
    }
    const wchar_t* key = ReasonKey(status);
    // With none of bits 2 to 6 set the failure is still reported, only with an empty reason.
    const CString reason = *key ? FpgaText(key) : CString();
    text.Format(FpgaText(L"IDC_STATIC_UPDATE_FAILURE_REASON").GetString(), reason.GetString());
    ui.status(text);
    ui.tell(text);
    return false;
}

CFpgaUpdater::Result CFpgaUpdater::Update(const tagFpgaUpdateUi& ui)
{
    ui.progress(0);
    CString path;
    if (!ui.selectFile(path)) {
        // Cancelling still queries the card, so the status line ends with its present version or
        // failure reason. The outcome does not alter the CANCELLED result.
        ShowOutcome(ui, FpgaText(L"IDS_FPGA_UPDATE_CANCELLED"));
        return CANCELLED;
    }
    // The whole file before the card is touched: a missing, short or
    // oversized file, or no regular file, leaves the card as it is.
    std::vector<BYTE> image;
    switch (ReadImageFile(path, image)) {
        case ImageRead::OK:
            break;
        case ImageRead::UNREADABLE:
            return Fail(ui, FpgaText(L"IDS_FPGA_ERR_FILE"));
        case ImageRead::TOO_SMALL:
            ui.tell(FpgaText(L"IDS_FPGA_ERR_TOO_SMALL"));
            return STOPPED;
        case ImageRead::TOO_LARGE:
            ui.tell(FpgaText(L"IDS_FPGA_ERR_TOO_LARGE"));
            return STOPPED;
    }
    const DWORD length = DWORD(image.size());
    // The factory image must run while the application area is rewritten.
    BYTE status = 0;
    if (!ReadStatus(status))
        return CommandFailed(ui, kCmdStatus);
    if (status & 0x01) {
        if (!Reconfigure())
            return CommandFailed(ui, kCmdReconfigure);
        // The card gets two seconds to load the other image before it is asked again.
        Pause(kSwitchMs);
        if (!ReadStatus(status))
            return CommandFailed(ui, kCmdStatus);
        if (status & 0x01) {
            ui.status(FpgaText(L"IDS_FPGA_ERR_FACTORY_MODE"));
            return STOPPED;
        }
    }
    CString version, flashId, question;
    if (!ReadVersion(version))
        return CommandFailed(ui, kCmdVersion);
    CString majorMinor;
    int dot = version.Find(L'.');
    dot = dot < 0 ? -1 : version.Find(L'.', dot + 1);
    majorMinor = dot < 0 ? version : version.Left(dot);
    if (majorMinor != kWantedVersion) {
        question.Format(FpgaText(L"IDC_STATIC_CURRENT_VERSION").GetString(), version.GetString(), kWantedVersion);
        if (!ui.confirm(question))
            return STOPPED;
    }
    if (!ReadFlashId(flashId))
        return CommandFailed(ui, kCmdFlashId);
    // Either of these two ids passes without a question; another one needs the user's consent.
    if (flashId != L"202015" && flashId != L"9d6015") {
        question.Format(FpgaText(L"IDC_STATIC_CURRENT_FLASH").GetString(), flashId.GetString(), L"202015");
        if (!ui.confirm(question))
            return STOPPED;
    }
    tagOrvSTATE st;
    if (!Send(kCmdBegin, st))
        return CommandFailed(ui, kCmdBegin);

    ui.status(FpgaText(L"IDS_FPGA_READ_FILE"));
    // Done once, in place, after the last question and before BuildPage, which copies the bytes as
    // they are.
    for (BYTE& b : image)
        b = ReverseBits(b);

    ui.progress(0);
    ui.status(FpgaText(L"IDS_FPGA_ERASING"));
    // The sectors and pages the image covers, no more: a full 1 MB image
    // ends at the flash's end.
    const int sectors = int((length + kSectorBytes - 1) / kSectorBytes);
    for (int n = 0; n < sectors; ++n) {
        if (!EraseSector(DWORD(n) * kSectorBytes))
            return CommandFailed(ui, kCmdErase);
        // The next sector, or the first page, may be sent only when this erase has finished.
        if (!WaitNotBusy(m_nErasePolls))
            return Fail(ui, FpgaText(L"IDS_FPGA_ERR_BUSY"));
        ui.progress(n * 100 / sectors);
    }
    ui.status(FpgaText(L"IDS_FPGA_WRITING"));
    // Rounded up like the sectors: 100,000 bytes need 2 sectors and 391 pages, the last holding
    // 160 image bytes and 96 of filling.
    const int pages = int((length + kPageBytes - 1) / kPageBytes);
    for (int k = 0; k < pages; ++k) {
        const auto packet = BuildPage(image, k);
        if (!m_mgr.SendFactoryData(m_strDevId, packet.data(), kPacketBytes))
            return CommandFailed(ui, 0x0132);
        ui.progress(k * 100 / pages);
        if (!WaitNotBusy(m_nWritePolls))
            return Fail(ui, FpgaText(L"IDS_FPGA_ERR_BUSY"));
    }
    ui.progress(100);
    ui.status(FpgaText(L"IDS_FPGA_WRITTEN"));
    // Now the switch goes the other way, from the factory image to the one just written.
    if (!Reconfigure())
        return CommandFailed(ui, kCmdReconfigure);
    Pause(kSwitchMs);
    if (!Send(kCmdEnd, st))
        return CommandFailed(ui, kCmdEnd);
    // Success only once the new image runs and answers with its version.
    return ShowOutcome(ui, FpgaText(L"IDS_FPGA_UPDATE_DONE")) ? UPDATED : FAILED;
}
