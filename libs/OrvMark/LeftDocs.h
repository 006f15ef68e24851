// The documents and last marked texts of cards that left, per manager: a
// card that returns (a cable pulled and put back, a short network drop, the
// cards opened again) gets them back, the documents also from the card that
// had them lent while it was away. A document closed or bound elsewhere by
// choice meanwhile is forgotten.
#pragma once

#include <array>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "MarkAdaptor.h"

class CMarkMgr;

class CLeftDocs {
public:
    static CLeftDocs& Of(const CMarkMgr* mgr);
    static void Forget(const CMarkMgr* mgr);

    // Before the card's slot is freed.
    void Remember(CMarkAdaptor& ad);
    // After a card took a slot; all: every slot, to take lent documents back.
    void Restore(CMarkAdaptor& ad, const std::array<CMarkAdaptor*, MAX_MARK_DEVICES>& all);
    void ForgetDoc(const CString& path);
    // path, waiting for its card, was given to the card id meanwhile.
    void NoteLent(const CString& path, const CString& id);

private:
    std::mutex m_mutex;
    std::map<std::wstring, std::vector<CString>> m_mapLeft;        // upper-case id -> paths
    std::map<std::wstring, std::vector<std::wstring>> m_mapTexts;  // upper-case id -> texts
    std::vector<std::pair<CString, CString>> m_vecLent;            // (path, id)
};
