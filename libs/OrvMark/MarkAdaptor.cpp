/*
 * Holds one slot's card together with the runner that works on it, plus the texts and documents of
 * its jobs. Attach and Detach both go through Retire, so an old runner is closed before the slot
 * changes hands. m_mutex guards the card, the runner and the job data, while the document shapes
 * have a lock of their own, m_mtxDoc.
 */
#include "MarkAdaptor.h"

CMarkAdaptor::CMarkAdaptor(int index, JobEndFn onJobEnd) : m_nIndex(index), m_onJobEnd(std::move(onJobEnd)) {}

CMarkAdaptor::~CMarkAdaptor()
{
    // Closes the runner while the members its end handler reaches through this still exist.
    Detach();
}

void CMarkAdaptor::Attach(std::unique_ptr<CMarkCard> card)
{
    // Called before the lock is taken, because Retire takes the same non-recursive mutex. A null
    // card therefore just leaves the slot empty.
    Retire();
    if (!card)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_card = std::move(card);
    m_marker = std::make_unique<CMarker>(m_card.get());
    if (m_onJobEnd)
        m_marker->SetEndHandler([this](int endState, const CMarkJob& job) { m_onJobEnd(*this, endState, job); });
    m_pCard = m_card.get();
    m_pMarker = m_marker.get();
    m_bOnline = m_card->IsConnected();
    // Set after the pointers, as the manager tests this flag before it asks the slot for its card.
    m_bUsable = true;
}

void CMarkAdaptor::Detach()
{
    Retire();
    std::lock_guard<std::mutex> lock(m_mtxDoc);
    m_vecDocShape.clear();
}

// The old runner is closed outside the lock (its last job may still report
// to this adaptor; its waiters return); card and runner stay allocated for
// readers that still hold them. The texts it marked go with the card: a
// card that takes the slot next has marked none.
void CMarkAdaptor::Retire()
{
    std::unique_ptr<CMarker> marker;
    std::unique_ptr<CMarkCard> card;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bUsable = false;
        m_bOnline = false;
        m_pMarker = nullptr;
        m_pCard = nullptr;
        marker = std::move(m_marker);
        card = std::move(m_card);
    }
    if (marker)
        marker->Close();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Cleared only after Close, so that texts noted by the job that was ending go as well.
    m_vecLastTexts.clear();
    if (marker)
        m_retiredMarkers.push_back(std::move(marker));
    if (card)
        m_retiredCards.push_back(std::move(card));
}

bool CMarkAdaptor::IsConnected() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_card && m_card->IsConnected();
}

CString CMarkAdaptor::GetDevID() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_card ? m_card->GetDevPar().strDevID : CString();
}

CString CMarkAdaptor::GetAddress() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_card ? m_card->GetDevPar().strAddress : CString();
}

BOOL CMarkAdaptor::GetDevPar(tagDevPar& par) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_card)
        return FALSE;
    par = m_card->GetDevPar();
    return TRUE;
}

BOOL CMarkAdaptor::SetDevPar(const tagDevPar& par)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_card)
        return FALSE;
    // Only alias, parameter set name and master are taken over; the other fields of par are
    // ignored.
    m_card->SetAlias(par.strAlias);
    m_card->SetZdcParName(par.strZdcParName);
    m_card->SetMaster(par.nMaster);
    return TRUE;
}

std::vector<std::wstring> CMarkAdaptor::GetLastMarkTexts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecLastTexts;
}

void CMarkAdaptor::SetLastMarkTexts(const std::vector<std::wstring>& texts)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecLastTexts = texts;
}

std::vector<tagDocShape> CMarkAdaptor::GetDocShapes() const
{
    std::lock_guard<std::mutex> lock(m_mtxDoc);
    return m_vecDocShape;
}

void CMarkAdaptor::SetJobDocs(const std::vector<CString>& docs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecJobDocs = docs;
}

std::vector<CString> CMarkAdaptor::GetJobDocs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecJobDocs;
}
