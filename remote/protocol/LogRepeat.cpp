/*
 * Thins out the log lines of one source by counting repeats within a period. Log and LogFrame both
 * lead to LogLine, which collects the summaries of a finished period, then counts the line or
 * remembers its kind and writes it. Flush writes due summaries when no further line comes to
 * trigger them. m_lock guards the kinds and the period, and is released before anything is written
 * to the logger.
 */
#include "LogRepeat.h"

#include <cstring>

#include "FrameLogText.h"
#include "Logger.h"
#include "SysTime.h"

namespace {

void Write(int level, const std::wstring& text)
{
    CLogger* log = CLogger::Instance();
    // Other levels pass the text as an argument of "%ls", so a percent sign in it is not read as a
    // format.
    if (level == 2)
        log->LogText(text.c_str());  // unchanged and uncut, as the lines always were
    else
        log->Log(level, L"%ls", text.c_str());
}

void Write(int level, std::wstring_view text)
{
    Write(level, std::wstring(text));
}

}  // namespace

void CLogRepeat::SetSource(const std::string& strSource)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_strSource = strSource;
}

template <class Match>
bool CLogRepeat::CountExpected(Match match)
{
    if (m_vecKinds.empty())
        return false;
    // With kinds A, B, C logged in turn, the line after C wraps to index 0 and matches A. A miss
    // changes nothing, and the caller goes on to its slower way.
    const size_t i = m_nLastCounted + 1 < m_vecKinds.size() ? m_nLastCounted + 1 : 0;
    if (!match(m_vecKinds[i]))
        return false;
    ++m_vecKinds[i].nRepeats;
    m_nLastCounted = i;
    return true;
}

void CLogRepeat::Log(int level, std::wstring_view text, size_t nKindLen)
{
    if (level <= CLogger::Instance()->GetLevel())
        LogLine(level, text, nKindLen, nullptr, 0, 0);
}

void CLogRepeat::LogLine(int level, std::wstring_view text, size_t nKindLen, const char* pFrame, size_t nFrameLen,
                         size_t nPrefixLen)
{
    const int64_t now = static_cast<int64_t>(GetTickCount64Coarse());
    std::vector<std::pair<int, std::wstring>> lines;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Summaries are taken only when the kinds are cleared as well, so neither return below can
        // then be reached and the collected lines do get written.
        TakeSummaries(now, false, lines);
        // A period starts with its first line, not on a fixed tick.
        if (m_vecKinds.empty()) {
            m_tPeriodStart = now;
            m_tSummariesDue.store(now + PERIOD_MS, std::memory_order_relaxed);
        }
        const std::wstring_view kind = text.substr(0, nKindLen);
        if (CountExpected([kind](const tagKind& k) { return k.strKind == kind; }))
            return;
        auto it = m_mapKinds.find(kind);
        if (it != m_mapKinds.end()) {
            ++m_vecKinds[it->second].nRepeats;
            m_nLastCounted = it->second;
            return;
        }
        if (m_vecKinds.size() < MAX_KINDS) {
            // The index is the size before the push; it stays valid because the vector only grows
            // until both containers are cleared together.
            m_mapKinds.emplace(std::wstring(kind), m_vecKinds.size());
            m_vecKinds.push_back(tagKind{std::wstring(kind), level, 0, std::string(), std::wstring::npos});
            if (pFrame) {
                m_vecKinds.back().strFrame.assign(pFrame, nFrameLen);
                m_vecKinds.back().nPrefixLen = nPrefixLen;
            }
            m_nLastCounted = m_vecKinds.size() - 1;
        }
    }
    // The finished period's summaries go out before the line that opens the next one.
    for (const auto& line : lines)
        Write(line.first, line.second);
    Write(level, text);
}

void CLogRepeat::LogFrame(int level, std::wstring_view prefix, const char* pData, size_t nLen)
{
    if (level > CLogger::Instance()->GetLevel())
        return;
    // Frames the log shows whole: the same bytes make the same line.
    const bool bWhole = pData && nLen <= kMaxLoggedFrameBytes;
    if (bWhole) {
        const auto same = [&](const tagKind& k) {
            return k.nPrefixLen == prefix.size() && k.strFrame.size() == nLen &&
                   std::memcmp(k.strFrame.data(), pData, nLen) == 0 && k.strKind.compare(0, prefix.size(), prefix) == 0;
        };
        const int64_t now = static_cast<int64_t>(GetTickCount64Coarse());
        std::lock_guard<std::mutex> lock(m_lock);
        // Once the period is over the frame must go through LogLine, which takes the summaries.
        // The lock ends with this block, as LogLine locks the same non-recursive mutex.
        if (!m_vecKinds.empty() && now - m_tPeriodStart < PERIOD_MS && CountExpected(same))
            return;
    }
    LogLine(level, FrameLogLine(prefix, pData, nLen), std::wstring_view::npos, bWhole ? pData : nullptr, nLen,
            prefix.size());
}

void CLogRepeat::Flush(bool bNow)
{
    const int64_t now = static_cast<int64_t>(GetTickCount64Coarse());
    // This unlocked look only spares the lock; TakeSummaries checks the period again under it.
    if (!bNow && now < m_tSummariesDue.load(std::memory_order_relaxed))
        return;
    std::vector<std::pair<int, std::wstring>> lines;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        TakeSummaries(now, bNow, lines);
    }
    for (const auto& line : lines)
        Write(line.first, line.second);
}

void CLogRepeat::TakeSummaries(int64_t now, bool bNow, std::vector<std::pair<int, std::wstring>>& lines)
{
    if (m_vecKinds.empty() || (!bNow && now - m_tPeriodStart < PERIOD_MS))
        return;
    const std::wstring source(m_strSource.begin(), m_strSource.end());
    // Ten equal lines leave one written and "9 more"; a kind seen once needs no summary.
    for (const tagKind& k : m_vecKinds)
        if (k.nRepeats > 0)
            lines.emplace_back(k.nLevel, L"CTcpMark " + source + L": " + std::to_wstring(k.nRepeats) +
                                             L" more like this in " + std::to_wstring(now - m_tPeriodStart) + L" ms: " +
                                             k.strKind);
    m_vecKinds.clear();
    m_mapKinds.clear();
    m_nLastCounted = 0;
    // Keeps Flush returning early until a new line starts a period.
    m_tSummariesDue.store(INT64_MAX, std::memory_order_relaxed);
}
