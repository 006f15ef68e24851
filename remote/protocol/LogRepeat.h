// The run log's lines of one source (a client of the remote server, or its
// listener): in each second the first line of each kind is written and its
// repeats are only counted; once the second is over, one summary line per
// repeated kind says how many there were. A client sending tens of
// thousands of requests a second then writes a few lines a second.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CLogRepeat {
public:
    // Kinds counted in one second; lines of further kinds are written.
    static constexpr size_t MAX_KINDS = 64;
    static constexpr int64_t PERIOD_MS = 1000;

    // strSource names the source in the summaries ("client 10.0.0.5:4000").
    void SetSource(const std::string& strSource);
    // Writes text at level, or counts it when a line of its kind was written
    // in this second. The kind is the text's first nKindLen characters (all
    // of it by default), so a line naming a changing peer can still repeat.
    // A repeat costs no copy of the text.
    void Log(int level, std::wstring_view text, size_t nKindLen = std::wstring_view::npos);
    // The line prefix followed by a frame's text (FrameLogText), its whole
    // text the kind; the line is only made when it is no repeat.
    void LogFrame(int level, std::wstring_view prefix, const char* pData, size_t nLen);
    // Writes the summaries of a second that is over; with bNow also those of
    // the current one (the source goes).
    void Flush(bool bNow = false);
    // When Flush next has summaries to write (GetTickCount64Coarse;
    // INT64_MAX: none).
    int64_t SummariesDue() const { return m_tSummariesDue.load(std::memory_order_relaxed); }

private:
    struct tagKind {
        std::wstring strKind;
        int nLevel = 0;
        uint64_t nRepeats = 0;
        // A frame's line: the frame's bytes and the prefix's length, so
        // that the same frame again is told without making its line.
        std::string strFrame;
        size_t nPrefixLen = std::wstring::npos;
    };
    // Log, with the frame a LogFrame line was made of (null: none).
    void LogLine(int level, std::wstring_view text, size_t nKindLen, const char* pFrame, size_t nFrameLen,
                 size_t nPrefixLen);
    // With m_lock held: the summaries due, moved into lines for writing.
    void TakeSummaries(int64_t now, bool bNow, std::vector<std::pair<int, std::wstring>>& lines);
    // With m_lock held: counts a repeat of the kind after the last one
    // counted when match(that kind) says the line is of it. A source's
    // lines mostly come round in the same order, so this spares the lookup.
    template <class Match>
    bool CountExpected(Match match);

    std::mutex m_lock;
    std::string m_strSource;
    int64_t m_tPeriodStart = 0;
    // When summaries are due (none: INT64_MAX): Flush looks without the lock.
    std::atomic<int64_t> m_tSummariesDue{INT64_MAX};
    std::vector<tagKind> m_vecKinds;  // in the order first seen
    size_t m_nLastCounted = 0;        // of them
    // Looked up by a view of the line: a repeated line costs no copy.
    struct tagKindHash {
        using is_transparent = void;
        size_t operator()(std::wstring_view s) const { return std::hash<std::wstring_view>{}(s); }
    };
    std::unordered_map<std::wstring, size_t, tagKindHash, std::equal_to<>> m_mapKinds;
};
