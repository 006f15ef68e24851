// Key-input marking: the operator types the text of a key-input text just
// before the mark, then (when asked) the mark waits for a card input.
#include <QElapsedTimer>
#include <QThread>

#include "BaseFrame.h"
#include "BaseView.h"
#include "DocFrameLink.h"
#include "KeyInputMark.h"
#include "Logger.h"
#include "OrvCADDoc.h"
#include "UiThread.h"

int COrvCADDoc::s_nInputWaitMs = 120000;

namespace {

// The document's views are busy while its mark waits for the operator: a new,
// opened or saved document waits. Views closed meanwhile are left alone.
class CBusyViews {
public:
    explicit CBusyViews(const CDocument& doc)
    {
        for (CView* v : doc.GetViews())
            if (auto* bv = dynamic_cast<CBaseView*>(v); bv && bv->GetSafeHwnd()) {
                ++bv->m_bBusy;
                m_vecViews.push_back(bv->GetSafeHwnd());
            }
    }
    ~CBusyViews()
    {
        for (HWND h : m_vecViews)
            if (auto* bv = dynamic_cast<CBaseView*>(CWnd::FromHandle(h)); bv && bv->m_bBusy > 0)
                --bv->m_bBusy;
    }
    CBusyViews(const CBusyViews&) = delete;
    CBusyViews& operator=(const CBusyViews&) = delete;

private:
    std::vector<HWND> m_vecViews;
};

}  // namespace

bool COrvCADDoc::WaitForInputBit(int nInput, int nTimeoutMs, const std::function<bool()>& cancelled)
{
    if (nInput == 0)
        return true;
    if (nInput < 1 || nInput > 8)
        return false;  // eight inputs; anything else names none
    CDocFrameLink* link = GetFrameLink();
    if (!link)
        return false;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const int word = link->ReadFirstInputPort();
        if (word < 0)
            return false;  // no card to wait for
        // An input is active when its bit is low.
        if ((word & (1 << (nInput - 1))) == 0)
            return true;
        if ((cancelled && cancelled()) || clock.elapsed() >= nTimeoutMs)
            return false;
        // The windows keep working meanwhile: a stop key or button sets the
        // stop flag that ends the wait.
        kvt::PumpMessages();
        QThread::msleep(20);
    }
}

bool COrvCADDoc::RunKeyInputMark(int bExactLen, int nExactLen, int bMin, unsigned long long ullMin, int bMax,
                                 unsigned long long ullMax, int nStored, CString strStored, int nInputNo,
                                 CString& strOut)
{
    if (nInputNo < 0 || nInputNo > 8) {
        CLogger::Instance()->LogText(L"key input refused: the input number is not 1 to 8");
        return false;
    }
    CKeyInputMark dlg;
    dlg.m_strTitle = GetTitle();
    dlg.m_bExactLen = bExactLen;
    dlg.m_nExactLen = nExactLen;
    dlg.m_bMin = bMin;
    dlg.m_ullMin = ullMin;
    dlg.m_bMax = bMax;
    dlg.m_ullMax = ullMax;
    dlg.m_nStored = nStored;
    dlg.m_strStored = strStored;
    CDocFrameLink* link = GetFrameLink();
    // Taken before the dialog: the windows keep working while it is open,
    // and this document may be closed meanwhile (its caller finds that out).
    CBaseFrame* frame = Frame();
    const bool suspended = nInputNo > 0 && link && link->SuspendIoMark();
    const CBusyViews busy(*this);
    bool ok = false;
    if (dlg.DoModal() == IDOK) {
        strOut = dlg.GetInputText();
        ok = !strOut.IsEmpty() &&
             WaitForInputBit(nInputNo, s_nInputWaitMs, [frame] { return frame && frame->GetStopMark(); });
    }
    if (suspended)
        link->SetIoMarkEnable(true);
    return ok;
}
