// CFpgaUpdater: the factory-command exchanges with one card behind the
// firmware update dialog: version, flash id, status bits, reconfiguration
// and the update of the application image (".rbf") in the configuration
// flash from 1 MB upward. Every command's result is checked, busy polls end
// after a bounded time, and the image file (a regular file of one sector to
// the whole application area) is read whole before the card is touched.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "MarkTypes.h"
#include "String.h"

class CMarkMgr;

// What an update asks of its window (the dialog, or a test).
struct tagFpgaUpdateUi {
    std::function<void(int percent)> progress;
    std::function<void(const CString& text)> status;
    // The image to load; false when the choice was cancelled.
    std::function<bool(CString& path)> selectFile;
    // An OK/Cancel question; true for OK.
    std::function<bool(const CString& text)> confirm;
    // A message box with OK.
    std::function<void(const CString& text)> tell;
};

class CFpgaUpdater {
public:
    enum Result { UPDATED, CANCELLED, STOPPED, FAILED };
    static constexpr DWORD kAppAddress = 0x100000;
    static constexpr DWORD kSectorBytes = 0x10000;
    // The application area: the flash's upper 1 MB, 16 sectors; an image
    // fills it at most.
    static constexpr DWORD kAppSectors = 16;
    static constexpr DWORD kMaxImage = kAppSectors * kSectorBytes;
    // No configuration image the card's FPGA boots from is shorter than one
    // sector: a shorter file (an empty one, a stray text) is no image.
    static constexpr DWORD kMinImage = kSectorBytes;
    static constexpr int kPageBytes = 256;
    static constexpr int kPacketBytes = 262;

    CFpgaUpdater(CMarkMgr& mgr, const CString& devId);

    // Each false when the card did not answer.
    bool ReadVersion(CString& text);
    bool ReadFlashId(CString& text);
    bool ReadStatus(BYTE& status);
    bool Reconfigure();
    // Erases the 64 KB sector at kAppAddress + offset.
    bool EraseSector(DWORD offset);

    // The whole update; the last status byte read is kept.
    Result Update(const tagFpgaUpdateUi& ui);
    BYTE LastStatus() const { return m_byStatus; }

    static BYTE ReverseBits(BYTE b);
    static tagOrvCMD Command(WORD code, DWORD address = 0);
    // The packet of page n of an image whose bytes are already reversed.
    static std::array<BYTE, kPacketBytes> BuildPage(const std::vector<BYTE>& image, int page);
    // The language key naming the highest cause bit (2 to 6) set; empty when none is.
    static const wchar_t* ReasonKey(BYTE status);

    // Pauses (tests pass a clock of their own), and how many 10 ms busy
    // polls an erase and a page write may take before the update fails.
    std::function<void(int ms)> m_sleep;
    int m_nErasePolls = 1000;
    int m_nWritePolls = 200;

private:
    bool Send(WORD code, tagOrvSTATE& state, DWORD address = 0);
    bool WaitNotBusy(int maxPolls);
    // Reads the status and shows the version line (true) or the failure reason.
    bool ShowOutcome(const tagFpgaUpdateUi& ui, const CString& result);
    Result Fail(const tagFpgaUpdateUi& ui, const CString& text);
    Result CommandFailed(const tagFpgaUpdateUi& ui, WORD code);
    void Pause(int ms);

    CMarkMgr& m_mgr;
    CString m_strDevId;
    BYTE m_byStatus = 0;
};
