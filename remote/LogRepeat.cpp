/*
 * Keeps repeated lines from flooding the log: the first line of a kind is written, later ones are
 * only counted and come out as one summary. Log and Flush collect due summaries under the lock and
 * write them after releasing it. No timer runs here, so a finished period is summed up only by the
 * next Flush or the next Log that passes the level check.
 */
#include "LogRepeat.h"

#include "Logger.h"
#include "SysTime.h"

namespace {

void Write(int level, const std::wstring& text)
{
    CLogger* log = CLogger::Instance();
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

void CLogRepeat::Log(int level, std::wstring_view text, size_t nKindLen)
{
    if (level > CLogger::Instance()->GetLevel())
        return;
    const int64_t now = static_cast<int64_t>(GetTickCount64());
    std::vector<std::pair<int, std::wstring>> lines;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        TakeSummaries(now, false, lines);
        if (m_vecKinds.empty())
            m_tPeriodStart = now;
        const std::wstring_view kind = text.substr(0, nKindLen);
        auto it = m_mapKinds.find(kind);
        // Returning here loses no summary: if TakeSummaries produced any, it also cleared the map,
        // so this lookup could not hit.
        if (it != m_mapKinds.end()) {
            ++m_vecKinds[it->second].nRepeats;
            return;
        }
        // With MAX_KINDS kinds held, further kinds are written each time and not counted.
        if (m_vecKinds.size() < MAX_KINDS) {
            m_mapKinds.emplace(std::wstring(kind), m_vecKinds.size());
            m_vecKinds.push_back(tagKind{std::wstring(kind), level, 0});
        }
    }
    for (const auto& line : lines)
        Write(line.first, line.second);
    Write(level, text);
}

void CLogRepeat::Flush(bool bNow)
{
    const int64_t now = static_cast<int64_t>(GetTickCount64());
    std::vector<std::pair<int, std::wstring>> lines;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        TakeSummaries(now, bNow, lines);
    }
    for (const auto& line : lines)
        Write(line.first, line.second);
}

// Call with m_lock held. Five lines of one kind, the first at 1000, and a forced take at 12000
// give "4 more like this in 11000 ms".
void CLogRepeat::TakeSummaries(int64_t now, bool bNow, std::vector<std::pair<int, std::wstring>>& lines)
{
    if (m_vecKinds.empty() || (!bNow && now - m_tPeriodStart < PERIOD_MS))
        return;
    const std::wstring source(m_strSource.begin(), m_strSource.end());
    for (const tagKind& k : m_vecKinds)
        if (k.nRepeats > 0)
            lines.emplace_back(k.nLevel, L"CTcpMark " + source + L": " + std::to_wstring(k.nRepeats) +
                                             L" more like this in " + std::to_wstring(now - m_tPeriodStart) + L" ms: " +
                                             k.strKind);
    m_vecKinds.clear();
    m_mapKinds.clear();
}
