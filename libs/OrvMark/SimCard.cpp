/*
 * Simulates a marking card in memory. RunPass turns a job into timed moves, plays them against
 * CMarkClock and records what was marked, while the port, laser and flash calls work on the card's
 * other state. An optional I/O file feeds inputs, fault and laser bits in, and a file beside it
 * mirrors the outputs; an optional folder receives an SVG of the finished pass. m_mutex guards the
 * shared state and is not recursive, so methods copy what they need under it and release it before
 * they touch those files or call a watch.
 */
#include "SimCard.h"

#include <sys/stat.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "CodePage.h"
#include "Files.h"
#include "Logger.h"
#include "MarkClock.h"
#include "MarkJob.h"

namespace {
const double kMinPassMs = 10.0;  // keeps endless jobs from spinning
const DWORD kFlashSize = 0x200000;
const DWORD kAppArea = 0x100000;
const WORD kVersion[3] = {10, 13, 1};
const DWORD kBuild = 20261214;
const BYTE kFlashId[3] = {0x20, 0x20, 0x15};

// A path as the file system spells it, whatever the ANSI code page the
// settings were read in.
std::string Narrow(const CString& s)
{
    return kvt::FsPath(s.GetString());
}

DWORD BigEndian(const BYTE* p, int n)
{
    // The bytes 01 32 with n = 2 give 0x0132. The result holds four bytes, so n must not exceed 4.
    DWORD v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

void PutBigEndian(BYTE* p, int n, DWORD v)
{
    // Filled from the last byte backwards: the value 10 in two bytes becomes 00 0A.
    for (int i = n - 1; i >= 0; --i) {
        p[i] = static_cast<BYTE>(v & 0xFF);
        v >>= 8;
    }
}

// Reads "KEY=<number>" (decimal or 0x hex); false when absent or malformed.
bool ReadKey(const std::string& text, const char* key, long& value)
{
    std::istringstream in(text);
    std::string line;
    const std::string prefix = std::string(key) + "=";
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The key must stand at the very start of the line, and the first line that has it
        // decides.
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        const char* s = line.c_str() + prefix.size();
        char* end = nullptr;
        // Base 0 reads 0x10 as 16, but also takes a leading zero as octal, so 010 is 8. Text after
        // the number is ignored; no digits at all counts as malformed.
        long v = std::strtol(s, &end, 0);
        if (end == s)
            return false;
        value = v;
        return true;
    }
    return false;
}
// A field correction bends straight moves: laser-on moves are cut into
// pieces short enough to follow it, then every point is corrected. The
// durations stay those of the uncorrected moves.
void CorrectMoves(const tagFieldCalib& calib, std::vector<tagMarkVector>& moves, std::vector<double>& durations)
{
    if (!calib.nEnable || moves.empty())
        return;
    const double kPiece = 0.5;  // mm
    std::vector<tagMarkVector> out;
    std::vector<double> outMs;
    out.reserve(moves.size());
    // Entry 0 is carried over as it is, and the correction loop below starts at 1. Both vectors
    // must have the same length, since durations is indexed by move.
    out.push_back(moves[0]);
    outMs.push_back(durations[0]);
    for (size_t i = 1; i < moves.size(); ++i) {
        const tagMarkVector& a = moves[i - 1];
        const tagMarkVector& b = moves[i];
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        // A laser-on move of 1.2 mm gives ceil(2.4) = 3 pieces of 0.4 mm, each with a third of the
        // duration. The lower bound keeps a move of zero length as one piece, and the finite check
        // keeps NaN or infinity out of the cast to int. With the laser off the route leaves no
        // mark, so such a move stays whole.
        const int pieces = (b.bLaserOn && std::isfinite(len))
                               ? static_cast<int>(std::clamp(std::ceil(len / kPiece), 1.0, 100000.0))
                               : 1;
        for (int k = 1; k <= pieces; ++k) {
            // Each piece inherits pen, laser and control data from the end point; the last one
            // keeps its exact coordinates instead of interpolated ones.
            tagMarkVector v = b;
            if (k < pieces) {
                v.x = a.x + (b.x - a.x) * k / pieces;
                v.y = a.y + (b.y - a.y) * k / pieces;
            }
            out.push_back(v);
            outMs.push_back(durations[i] / pieces);
        }
    }
    for (size_t i = 1; i < out.size(); ++i)
        if (out[i].control.nKind == MARK_CTL_NONE)
            ApplyFieldCalib(calib, out[i].x, out[i].y);
    moves = std::move(out);
    durations = std::move(outMs);
}
}  // namespace

CSimCard::CSimCard(const CString& devId, int index) : m_flash(kFlashSize, 0xFF)
{
    m_dev.strDevID = devId;
    m_dev.nType = MARK_DEV_SIM;
    m_dev.strType = L"SIM";
    m_dev.wVersion[0] = kVersion[0];
    m_dev.wVersion[1] = kVersion[1];
    m_dev.wVersion[2] = kVersion[2];
    m_dev.wVersion[3] = 0;
    m_dev.wFirmware = 0x0A0D;
    m_dev.strAddress.Format(L"sim:%d", index);
}

CSimCard::~CSimCard() = default;

bool CSimCard::IsConnected() const
{
    return m_bConnected.load();
}

void CSimCard::SetConnected(bool connected)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bConnected = connected;
}

void CSimCard::SetModel(int model, WORD firmware)
{
    // m_dev is changed under a mutex of its own, apart from the card's run state.
    std::lock_guard<std::mutex> lock(m_devMutex);
    m_dev.nModel = model;
    m_dev.wFirmware = firmware;
}

void CSimCard::SetStandAlone(bool standAlone, bool maySwitch)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bStandAlone = standAlone;
    m_bMaySwitch = maySwitch;
}

bool CSimCard::IsStandAlone() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bStandAlone;
}

bool CSimCard::SwitchOnline()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A stand-alone card that may not switch stays as it is and the call fails; one that is
    // already online succeeds either way.
    if (m_bMaySwitch)
        m_bStandAlone = false;
    return !m_bStandAlone;
}

std::vector<CSimCard::tagAxisStep> CSimCard::GetAxisLog() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecAxisLog;
}

std::vector<std::vector<std::wstring>> CSimCard::GetPassTexts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return {m_passTexts.begin(), m_passTexts.end()};
}

void CSimCard::ClearAxisLog()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecAxisLog.clear();
}

bool CSimCard::IsFault() const
{
    // The I/O file may carry a newer fault flag, so it is polled first. That has to happen before
    // the lock, because PollIoFile takes the same mutex.
    const_cast<CSimCard*>(this)->PollIoFile();
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bFault;
}

int CSimCard::RunPass(const CMarkJob& job, IMarkPassControl& ctl)
{
    std::vector<tagMarkVector> moves;
    std::vector<double> ends;
    size_t firstStep = 0;  // the pass's first entry of the axis log
    double headX = 0, headY = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_bConnected)
            return PASS_ERROR;
        headX = m_dHeadX;
        headY = m_dHeadY;
    }
    // Made outside the card's lock: a job of 200,000 shapes takes seconds,
    // which the card's other callers (the UI thread asking whether it is
    // there) must not wait for. Only this runner moves the head meanwhile.
    moves = job.BuildMoves(headX, headY, ends);
    CorrectMoves(job.m_zdc.calib, moves, ends);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Room for every move at once: no copy of the record under the lock.
        m_vecLast.clear();
        m_vecLast.reserve(moves.size());
        m_vecLastPens.clear();
        // Keeps the texts of the latest passes: the oldest entry goes when the log is full.
        if (m_passTexts.size() >= kPassLogSize)
            m_passTexts.pop_front();
        m_passTexts.push_back(job.m_vecTexts);
        firstStep = m_vecAxisLog.size();
        for (const tagMarkPolyline& path : job.m_vecPaths) {
            // Pens are listed in order of first use, once per pen number. The number alone is
            // compared, so the same number from a second pen table adds nothing. Control steps
            // have no pen.
            const tagPenPar* pen = path.IsControl() ? nullptr : job.GetPen(path.nPenTable, path.nPen);
            const bool known = std::any_of(m_vecLastPens.begin(), m_vecLastPens.end(),
                                           [&](const auto& p) { return p.first == path.nPen; });
            if (pen && !known && job.IsPenEnabled(path.nPenTable, path.nPen))
                m_vecLastPens.emplace_back(path.nPen, *pen);
        }
    }
    // Cumulative end time of each move from the start position.
    double total = 0.0;
    for (size_t i = 1; i < ends.size(); ++i) {
        // Turns durations into due times: 5 and 3 ms become 5 and 8. Entry 0 is left out, as
        // playback starts at move 1.
        total += ends[i];
        ends[i] = total;
    }
    if (total < kMinPassMs)
        total = kMinPassMs;

    double progress = 0.0;
    double last = CMarkClock::NowMs();
    bool outChanged = false;
    bool loggedSkip = false;
    // Runs a control step under the card's lock; false while an input wait goes on.
    const auto RunControl = [&](const tagMarkControl& c) {
        // Port 3 gives 0x0008. A port outside 0 to 15 gives 0, which leaves the outputs unchanged
        // and lets an input wait pass at once.
        const WORD bit = static_cast<WORD>(c.nPort >= 0 && c.nPort < 16 ? 1u << c.nPort : 0u);
        switch (c.nKind) {
            case MARK_CTL_OUTPUT:
                m_wOut = static_cast<WORD>(c.nLevel ? (m_wOut | bit) : (m_wOut & ~bit));
                outChanged = true;
                return true;
            case MARK_CTL_INPUT:
                return bit == 0 || ((m_wIn & bit) != 0) == (c.nLevel != 0);
            case MARK_CTL_EXTAXIS:
                if (c.nPort == 0 || c.nPort == 1) {
                    tagAxisStep step;
                    step.nAxis = c.nPort;
                    step.dMove = c.dValue;
                    // The axis moves and the log takes its position after the move. The count of
                    // moves recorded so far is what WriteSvg later uses to place the step between
                    // the lines.
                    step.dPos = m_dAxisPos[c.nPort] += c.dValue;
                    step.nMovesBefore = m_vecLast.size();
                    m_vecAxisLog.push_back(step);
                }
                return true;
            case MARK_CTL_ENCODER:
                if (!loggedSkip) {
                    loggedSkip = true;
                    CLogger::Instance()->Log(1, L"simulated card: encoder distance steps skipped");
                }
                return true;
            default:
                return true;
        }
    };
    ctl.OnPassStarted();
    bool paused = false;
    size_t next = 1;
    for (;;) {
        if (ctl.IsStopRequested())
            return PASS_STOPPED;
        const double now = CMarkClock::NowMs();
        const bool wantPause = ctl.IsPauseRequested();
        // A pause requested before the pass began is picked up in the first round, since paused
        // starts as false.
        if (wantPause != paused) {
            paused = wantPause;
            ctl.OnPaused(paused);
        }
        // Time counts only while running, but last follows the clock regardless, so a pause leaves
        // no backlog. If last is 100 and now is 130 while paused, progress stands still; resuming
        // at 135 adds 5. A clock that steps back adds nothing.
        if (!paused && now > last)
            progress += now - last;
        last = now;
        bool waiting = false;
        bool more = false;  // more moves are due than one hold of the lock takes
        {
            // The card's lock is let go now and then, so that a fast clock's
            // million moves never keep its other callers waiting.
            constexpr size_t kMovesPerHold = 65536;
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_bConnected)
                return PASS_ERROR;
            // Limits one hold of the lock by index: starting at next = 1, it stops before move
            // 65537.
            const size_t until = next + kMovesPerHold;
            for (; next < moves.size() && progress >= ends[next]; ++next) {
                if (next == until) {
                    more = true;
                    break;
                }
                const tagMarkControl& c = moves[next].control;
                // Only real moves enter the record and shift the head; control steps act through
                // RunControl and leave both as they are.
                if (c.nKind == MARK_CTL_NONE) {
                    m_vecLast.push_back(moves[next]);
                    m_dHeadX = moves[next].x;
                    m_dHeadY = moves[next].y;
                } else if (!RunControl(c)) {
                    // Waiting for an input: the pass stands here until it
                    // comes or the stop flag is set.
                    progress = ends[next];
                    // next is not advanced, so the same step is tried again in the following
                    // round. Progress was set back to the step's due time; otherwise the time
                    // spent waiting would make the later moves due all at once.
                    waiting = true;
                    break;
                }
            }
        }
        // Written after the lock is released, because WriteOutFile takes it again. Several output
        // steps in one round give one write with the final levels.
        if (outChanged) {
            outChanged = false;
            WriteOutFile();
        }
        // The awaited input may come from the I/O file, which is otherwise read just when a caller
        // asks for ports, laser or fault.
        if (waiting)
            PollIoFile();
        ctl.SetProgress(static_cast<int>(progress >= total ? 100 : progress * 100.0 / total));
        // Both conditions are needed. Moves due at 8 ms are finished before a total raised to 10,
        // and a long batch cut by the lock limit leaves moves over although progress has reached
        // the total.
        if (progress >= total && next >= moves.size())
            break;
        // After a batch that was cut short the next round follows without a wait, so the backlog
        // is worked off quickly.
        if (!more)
            ctl.WaitTick(2);
    }
    // The record is copied for its file only (a million moves are copied
    // under the card's lock).
    if (!SvgFolder().empty()) {
        std::vector<tagAxisStep> steps = GetAxisLog();
        // The axis log runs on across passes, so the entries of earlier ones are cut off here. The
        // min keeps the range valid if ClearAxisLog emptied the log meanwhile.
        steps.erase(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(std::min(firstStep, steps.size())));
        WriteSvg(GetLastVectors(), steps);
    }
    return PASS_DONE;
}

bool CSimCard::GoTo(double x, double y)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bConnected)
        return false;
    m_dHeadX = x;
    m_dHeadY = y;
    return true;
}

WORD CSimCard::GetInPorts()
{
    PollIoFile();
    WORD in = 0;
    std::function<void(WORD)> watch;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        in = m_wIn;
        watch = m_fnInPortsWatch;
    }
    // Called at each read, not just on a change, and without the lock, so that the watch may call
    // back into the card.
    if (watch)
        watch(in);
    return in;
}

void CSimCard::SetInPortsWatch(std::function<void(WORD in)> fn)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fnInPortsWatch = std::move(fn);
}

WORD CSimCard::GetOutPorts()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_wOut;
}

void CSimCard::SetOutPortsWatch(std::function<void(WORD out)> fn)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fnOutPortsWatch = std::move(fn);
}

bool CSimCard::SetOutPorts(WORD mask, WORD value)
{
    std::function<void(WORD out)> watch;
    WORD out;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_bConnected)
            return false;
        // Bits outside the mask keep their level: outputs 0x00F0 with mask 0x0011 and value 0x0001
        // become 0x00E1.
        m_wOut = out = static_cast<WORD>((m_wOut & ~mask) | (value & mask));
        watch = m_fnOutPortsWatch;
    }
    WriteOutFile();
    if (watch)
        watch(out);
    return true;
}

WORD CSimCard::GetLaserState()
{
    PollIoFile();
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_wLaser & 0x0F;
}

bool CSimCard::SetRedLightOut(bool on)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Unlike SetOutPorts, this does not ask whether the card is connected.
        m_bRedLightOut = on;
    }
    WriteOutFile();
    return true;
}

bool CSimCard::IsRedLightOut() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bRedLightOut;
}

void CSimCard::SetInPorts(WORD value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wIn = value;
}

void CSimCard::SetFault(bool fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bFault = fault;
}

void CSimCard::SetLaserState(WORD bits)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wLaser = bits & 0x0F;
}

void CSimCard::SetIoFile(const CString& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strIoFile = Narrow(path);
    m_tIoFile = 0;
    // No real time stamp has -1 nanoseconds, so the next poll reads the file whatever its age.
    m_nIoFileNs = -1;
}

void CSimCard::SetSvgFolder(const CString& folder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strSvgFolder = Narrow(folder);
}

void CSimCard::TakeSettingsOf(const CSimCard& fresh)
{
    // Locking one mutex twice in the same scoped_lock is not allowed, hence the early return. For
    // two cards it takes both locks without risk of deadlock, whichever order other threads use.
    if (&fresh == this)
        return;
    std::scoped_lock lock(m_mutex, fresh.m_mutex);
    // The stamp is reset only when the path changes. Reading the same file again would overwrite
    // inputs set since then through SetInPorts.
    if (m_strIoFile != fresh.m_strIoFile) {
        m_strIoFile = fresh.m_strIoFile;
        m_tIoFile = 0;
        m_nIoFileNs = -1;
    }
    m_strSvgFolder = fresh.m_strSvgFolder;
}

std::vector<tagMarkVector> CSimCard::GetLastVectors() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecLast;
}

std::vector<std::pair<int, tagPenPar>> CSimCard::GetLastPens() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecLastPens;
}

double CSimCard::GetAxisPos(int axis) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return axis == 0 || axis == 1 ? m_dAxisPos[axis] : 0.0;
}

double CSimCard::GetHeadX() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dHeadX;
}

double CSimCard::GetHeadY() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dHeadY;
}

std::vector<BYTE> CSimCard::ReadFlash(DWORD address, int len) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Addresses past the end of the flash read as 0xFF, like erased cells; a length of zero or
    // less gives an empty vector.
    std::vector<BYTE> out(len > 0 ? len : 0, 0xFF);
    for (int i = 0; i < len; ++i)
        if (address + i < m_flash.size())
            out[i] = m_flash[address + i];
    return out;
}

bool CSimCard::FactoryCmd(const tagOrvCMD& cmd, tagOrvSTATE& state)
{
    // The command code is the first two bytes. The watch is asked before the lock is taken and can
    // refuse the command, which then is not counted.
    const WORD code = static_cast<WORD>(BigEndian(cmd.byData, 2));
    if (!FactoryWatch(code))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bConnected)
        return false;
    // Counted before the command is judged, so one that fails below, such as an erase at a bad
    // address, counts as well.
    if (code < m_vecFactoryCount.size())
        ++m_vecFactoryCount[code];
    switch (code) {
        case 0x0000:
        case 0x0001:
            return true;
        case 0x0110:
            // Answers start at byte 2 of the state: three version words at 2, 4 and 6, then the
            // build number in bytes 8 to 11.
            PutBigEndian(state.byData + 2, 2, kVersion[0]);
            PutBigEndian(state.byData + 4, 2, kVersion[1]);
            PutBigEndian(state.byData + 6, 2, kVersion[2]);
            PutBigEndian(state.byData + 8, 4, kBuild);
            return true;
        case 0x0130:
            state.byData[2] = FlashBusyPoll();
            return true;
        case 0x0131: {
            const DWORD address = BigEndian(cmd.byData + 2, 4);
            // The area below kAppArea cannot be erased or written through these commands.
            if (address < kAppArea || address >= m_flash.size())
                return false;
            // An erase clears the whole 64 KB sector around the address: 0x112345 clears 0x110000
            // to 0x11FFFF.
            const DWORD sector = address & ~0xFFFFu;
            for (DWORD i = sector; i < sector + 0x10000 && i < m_flash.size(); ++i)
                m_flash[i] = 0xFF;
            m_nFlashBusy = m_nErasePolls;
            return true;
        }
        case 0x0135:
            m_bFlashIdArmed = true;
            return true;
        case 0x0136:
            // The id can be read once per arming: a second 0x0136 without a new 0x0135 fails.
            if (!m_bFlashIdArmed)
                return false;
            m_bFlashIdArmed = false;
            state.byData[3] = kFlashId[0];
            state.byData[4] = kFlashId[1];
            state.byData[5] = kFlashId[2];
            return true;
        case 0x0140:
            state.byData[2] = m_byStatus;
            return true;
        case 0x0141:
            FlashReconfigure();
            return true;
        default:
            return false;
    }
}

bool CSimCard::FactoryData(const BYTE* data, int len)
{
    // The length is fixed: the code in bytes 0 and 1, the address in bytes 3 to 5, then 256 data
    // bytes from byte 6, 262 in all.
    if (!data || len != 262 || !FactoryWatch(0x0132))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bConnected || BigEndian(data, 2) != 0x0132)
        return false;
    const DWORD address = BigEndian(data + 3, 3);
    // A three-byte address is at most 0xFFFFFF, so adding 256 cannot wrap around before the
    // comparison.
    if (address < kAppArea || address + 256 > m_flash.size())
        return false;
    // Flash bits only go from 1 to 0 until erased.
    for (int i = 0; i < 256; ++i)
        m_flash[address + i] &= data[6 + i];
    ++m_vecFactoryCount[0x0132];
    m_nFlashBusy = m_nWritePolls;
    return true;
}

BYTE CSimCard::FlashBusyPoll()
{
    // Set to 3, this answers busy three times and then ready. A negative count is not reduced, so
    // the flash stays busy until another write, erase or SetFlashBusyPolls sets a new count.
    if (m_nFlashBusy == 0)
        return 0;
    if (m_nFlashBusy > 0)
        --m_nFlashBusy;
    return 1;
}

void CSimCard::FlashReconfigure()
{
    // Switch images; the cause bit says the logic array asked for it. An
    // application area that was never written fails its CRC: the factory
    // image stays.
    const bool toApplication = (m_byStatus & 0x01) == 0;
    // Only the first 256 bytes of the application area are looked at; one byte other than 0xFF
    // makes the image count as present.
    const bool blank =
        std::all_of(m_flash.begin() + kAppArea, m_flash.begin() + kAppArea + 256, [](BYTE b) { return b == 0xFF; });
    // Bit 0 tells which image runs and bit 1 is carried over. From status 0x00 a written area
    // gives 0x05, and the next switch goes back to 0x04; a blank area gives 0x20 with bit 0 still
    // clear.
    if (toApplication && blank)
        m_byStatus = static_cast<BYTE>((m_byStatus & 0x02) | 0x20);
    else
        m_byStatus = static_cast<BYTE>(((m_byStatus ^ 0x01) & 0x03) | 0x04);
}

void CSimCard::SetFlashBusyPolls(int erasePolls, int writePolls)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nErasePolls = erasePolls;
    m_nWritePolls = writePolls;
    // A busy period begun under the old settings ends here.
    m_nFlashBusy = 0;
}

void CSimCard::SetFpgaStatus(BYTE status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_byStatus = status;
}

void CSimCard::SetFactoryWatch(std::function<bool(WORD code)> fn)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fnFactoryWatch = std::move(fn);
}

bool CSimCard::FactoryWatch(WORD code)
{
    std::function<bool(WORD)> fn;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        fn = m_fnFactoryWatch;
    }
    // With no watch set, each command is let through. The copy is called without the lock, so the
    // watch may use the card.
    return !fn || fn(code);
}

int CSimCard::GetFactoryCount(WORD code) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return code < m_vecFactoryCount.size() ? m_vecFactoryCount[code] : 0;
}

void CSimCard::PollIoFile()
{
    std::string path;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        path = m_strIoFile;
    }
    if (path.empty())
        return;
    struct stat st;
    // Only a regular file: a pipe or device here would block the card's reads.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // An unchanged time stamp means the values were taken already. Values set by SetInPorts,
        // SetFault or SetLaserState therefore last until the file is next modified.
        if (st.st_mtim.tv_sec == m_tIoFile && st.st_mtim.tv_nsec == m_nIoFileNs)
            return;
        m_tIoFile = st.st_mtim.tv_sec;
        m_nIoFileNs = st.st_mtim.tv_nsec;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return;
    // The keys stand in the first few lines: a larger file is not read whole.
    std::string s(4096, '\0');
    in.read(s.data(), static_cast<std::streamsize>(s.size()));
    // A file shorter than the buffer leaves the stream in a failed state, but gcount still holds
    // the number of bytes read.
    s.resize(static_cast<size_t>(in.gcount()));
    long v = 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    // A key that is absent or malformed leaves its value as it was, so a file may drive just some
    // of them.
    if (ReadKey(s, "IN", v))
        m_wIn = static_cast<WORD>(v & 0xFFFF);
    if (ReadKey(s, "FAULT", v))
        m_bFault = v != 0;
    if (ReadKey(s, "LASER", v))
        m_wLaser = static_cast<WORD>(v & 0x0F);
}

void CSimCard::WriteOutFile()
{
    std::string path;
    WORD out;
    bool redLight;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_strIoFile.empty())
            return;
        path = m_strIoFile + ".out";
        out = m_wOut;
        redLight = m_bRedLightOut;
    }
    const std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f)
            return;
        f << "OUT=" << out << "\n";
        f << "REDLIGHT=" << (redLight ? 1 : 0) << "\n";
    }
    // The inner block has closed the stream, so its contents are flushed before the rename puts
    // the new file in place of the old one.
    std::rename(tmp.c_str(), path.c_str());
}

std::string CSimCard::SvgFolder() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strSvgFolder;
}

void CSimCard::WriteSvg(const std::vector<tagMarkVector>& moves, const std::vector<tagAxisStep>& axis)
{
    std::string name;
    const std::string folder = SvgFolder();
    if (folder.empty() || moves.empty())
        return;
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetSvgError(folder, L"IDS_SIM_SVG_NO_FOLDER", L"the folder does not exist");
        return;
    }
    name = Narrow(GetDevPar().strDevID);
    // These characters would be taken as parts of a path: an id of sim:0 gives the name sim_0. The
    // name is the same at each pass, so a new record replaces the last one.
    for (char& c : name)
        if (c == '/' || c == '\\' || c == ':')
            c = '_';
    double minX = moves[0].x, maxX = minX, minY = moves[0].y, maxY = minY;
    for (const tagMarkVector& v : moves) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    const double margin = 1.0;
    std::string f;
    char buf[256];
    // The y axis is mirrored, so the top edge comes from maxY: y from 2 to 10 gives a top of -11
    // and a height of 10, margins included.
    std::snprintf(buf, sizeof buf, "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"%.3f %.3f %.3f %.3f\">\n",
                  minX - margin, -maxY - margin, maxX - minX + 2 * margin, maxY - minY + 2 * margin);
    f += buf;
    // Each stretch between axis steps is one group, with where the axes
    // stood while it was marked.
    double pos[2] = {GetAxisPos(0), GetAxisPos(1)};
    // The positions are those after the pass, so its steps are taken back to find where the axes
    // stood at the start: 15 after steps of 5 and 10 gives 0.
    for (const tagAxisStep& s : axis)
        pos[s.nAxis] -= s.dMove;
    size_t nextStep = 0;
    const auto openPart = [&] {
        std::snprintf(buf, sizeof buf, "<g class=\"part\" data-axis0=\"%.3f\" data-axis1=\"%.3f\">\n", pos[0], pos[1]);
        f += buf;
    };
    openPart();
    // y up on the card, y down in SVG.
    for (size_t i = 1; i < moves.size(); ++i) {
        bool stepped = false;
        // A step logged after 3 recorded moves comes before moves[3], so the new group opens ahead
        // of the line to that point. Several steps at the same place share one new group.
        for (; nextStep < axis.size() && axis[nextStep].nMovesBefore <= i; ++nextStep) {
            pos[axis[nextStep].nAxis] += axis[nextStep].dMove;
            stepped = true;
        }
        if (stepped) {
            f += "</g>\n";
            openPart();
        }
        const tagMarkVector& a = moves[i - 1];
        const tagMarkVector& b = moves[i];
        std::snprintf(buf, sizeof buf,
                      "<line x1=\"%.4f\" y1=\"%.4f\" x2=\"%.4f\" y2=\"%.4f\" stroke=\"%s\" stroke-width=\"0.1\"/>\n",
                      a.x, -a.y, b.x, -b.y, b.bLaserOn ? "black" : "none");
        // A move with the laser off draws nothing, but its end is still the start of the next
        // line.
        if (b.bLaserOn)
            f += buf;
    }
    f += "</g>\n</svg>\n";
    // Whole or not at all: a reader (or a kill mid-write) never sees half a
    // record, as with the output file.
    const CString path(kvt::Utf8ToWideStr(folder + "/" + name + ".svg").c_str());
    if (!kvt::WriteFileAtomic(path.GetString(), f)) {
        SetSvgError(folder, L"IDS_SIM_SVG_NOT_WRITTEN", L"it cannot be written");
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // A successful write clears the remembered error, so that the same failure is logged again if
    // it comes back later.
    m_strSvgErrorKey.Empty();
    m_strSvgErrorFolder.Empty();
}

void CSimCard::SetSvgError(const std::string& folder, const wchar_t* key, const wchar_t* why)
{
    const CString wideFolder(kvt::Utf8ToWideStr(folder).c_str());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Both key and folder are compared: a different reason, or the same one in another folder,
        // is logged anew.
        if (m_strSvgErrorKey == key && m_strSvgErrorFolder == wideFolder)
            return;  // said once, not at every pass
        m_strSvgErrorKey = key;
        m_strSvgErrorFolder = wideFolder;
    }
    CLogger::Instance()->Log(1, L"simulated card %s: no SVG record written to %s: %s", GetDevPar().strDevID.GetString(),
                             wideFolder.GetString(), why);
}

CString CSimCard::GetSvgError(CString& folder) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An empty key means that no write error stands, and the folder is then empty too.
    folder = m_strSvgErrorFolder;
    return m_strSvgErrorKey;
}
