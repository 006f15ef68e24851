// One device slot (index 0-23) of the marking manager: the card bound to
// it, its job runner and the documents bound to it. Slots live as long as
// the manager; cards come and go. Cards and runners that leave are kept
// until the adaptor ends, so a pointer read a moment earlier stays valid.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MarkCard.h"
#include "MarkTypes.h"
#include "Marker.h"

class CMarkAdaptor {
public:
    typedef std::function<void(CMarkAdaptor& adaptor, int endState, const CMarkJob& job)> JobEndFn;
    // onJobEnd runs on the card's runner thread after each job.
    explicit CMarkAdaptor(int index, JobEndFn onJobEnd = nullptr);
    ~CMarkAdaptor();
    CMarkAdaptor(const CMarkAdaptor&) = delete;
    CMarkAdaptor& operator=(const CMarkAdaptor&) = delete;

    int GetIndex() const { return m_nIndex; }
    // Binds a card; the previous one is stopped and retired, its texts dropped.
    void Attach(std::unique_ptr<CMarkCard> card);
    // Stops the job (blocked marks return), retires card and runner, and
    // drops the bound documents and the last marked texts.
    void Detach();

    bool IsConnected() const;
    CString GetDevID() const;
    // USB path or IP text.
    CString GetAddress() const;
    BOOL GetDevPar(tagDevPar& par) const;
    // Takes the alias and the parameter-set name of par.
    BOOL SetDevPar(const tagDevPar& par);
    // The card (not owned), null when none.
    CMarkCard* GetCard() const { return m_pCard.load(); }
    // The texts of the bound card's last finished mark.
    std::vector<std::wstring> GetLastMarkTexts() const;
    void SetLastMarkTexts(const std::vector<std::wstring>& texts);
    std::vector<tagDocShape> GetDocShapes() const;
    // Documents of the job handed over last.
    void SetJobDocs(const std::vector<CString>& docs);
    std::vector<CString> GetJobDocs() const;

    // A card is bound.
    std::atomic<bool> m_bUsable{false};
    // The card answers (network cards: heart beat).
    std::atomic<bool> m_bOnline{false};
    std::atomic<int> m_nWorkMode{0};
    int m_nSPIMode = 0;
    // The job runner of the bound card, null when none (not owned).
    std::atomic<CMarker*> m_pMarker{nullptr};
    // Stops asked for this card so far (CMarkMgr::StopMark).
    std::atomic<unsigned> m_nStopCount{0};
    // Documents bound to the card; hold m_mtxDoc while reading or refilling.
    std::vector<tagDocShape> m_vecDocShape;
    mutable std::mutex m_mtxDoc;

private:
    void Retire();  // takes m_mutex itself

    const int m_nIndex;
    JobEndFn m_onJobEnd;
    std::atomic<CMarkCard*> m_pCard{nullptr};
    std::unique_ptr<CMarkCard> m_card;
    std::unique_ptr<CMarker> m_marker;
    std::vector<std::unique_ptr<CMarkCard>> m_retiredCards;
    std::vector<std::unique_ptr<CMarker>> m_retiredMarkers;
    mutable std::mutex m_mutex;
    std::vector<std::wstring> m_vecLastTexts;
    std::vector<CString> m_vecJobDocs;
};
