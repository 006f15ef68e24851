// Marks one request starts on several cards at once: the documents they
// mark step once, when the last card's mark has started or been refused,
// so that every card marks the same values.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "MarkTypes.h"

class CMarkStepGroup {
public:
    // A shape marked: its document's path and its address, taken while it
    // lived. Edits may free it before the last member comes: the shapes
    // stepped then are those the fresh lists still hold at these addresses.
    typedef std::pair<std::wstring, std::uintptr_t> ShapeKey;

    explicit CMarkStepGroup(int members) : m_nLeft(members) {}

    // One member is done: started holds what its mark started with (nothing
    // when it was refused or never asked for). True for the last member,
    // with every member's shapes in keys.
    bool Arrive(const std::vector<tagDocShape>& started, std::set<ShapeKey>& keys);

    static ShapeKey KeyOf(const CString& docPath, const CBaseShape* shape)
    {
        return {docPath.GetString(), reinterpret_cast<std::uintptr_t>(shape)};
    }

private:
    std::mutex m_mutex;
    int m_nLeft;
    std::set<ShapeKey> m_keys;
};
