// CBaseFrame: the base of the program's main frame. It keeps the marking
// manager, the system parameters, the rights table of the logged-in user,
// the active pen list, the per-device IO states and the frame's shared
// flags, and answers the document queries the rest of the system asks.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "BaseShortCutMgr.h"
#include "DevIoState.h"
#include "MDIFrameWndEx.h"
#include "PenPar.h"
#include "String.h"

class CDocument;
class CIniFile;
class CMarkMgr;
class CParaMgr;
class CView;

class CBaseFrame : public CMDIFrameWndEx {
    DECLARE_DYNAMIC(CBaseFrame)
public:
    static constexpr int kDevIoStateCount = 24;

    CBaseFrame();
    ~CBaseFrame() override;

    // Documents and views.
    virtual CDocument* GetActiveDoc();
    CView* GetActiveView() const override;
    // Open documents in frame order, each once.
    virtual std::vector<CDocument*> GetAllDocs() const;
    // The open document with document number nDocID, and its path name;
    // null and empty when none has it.
    virtual CDocument* GetDocByDocID(int nDocID) const;
    virtual CString GetDocNameByDocID(int nDocID) const;
    // The parameter-set index of the active document's card (0 without one).
    virtual int GetZdcParIdx();

    // The stop request of a running mark (any thread).
    virtual void SetStopMark(bool bStop) { m_bStopMark = bStop; }
    virtual bool GetStopMark() const { return m_bStopMark; }

    // Right 0 to 8 of the logged-in user: true when the user's row holds "1".
    BOOL IsHaveUserPower(int nRight) const;
    void SetLoginUserName(const CString& strName) { m_strLoginUser = strName; }
    CString GetLoginUserName() const { return m_strLoginUser; }

    // The configuration objects of "config/KvtCAD.cfg" and "config/ZdcPar.cfg"
    // (the marking manager's shared ones); null before the manager exists.
    CIniFile* GetIniFilePtr() const;
    CIniFile* GetIniZdcParPtr() const;
    // Colour (0x00BBGGRR) of pen nPen of the active pen list; black when out of range.
    unsigned int GetPenColor(int nPen) const;

    // Thread procedure: warms the font database so that the first text
    // shape does not wait for it. pFrame is the frame that started it.
    static unsigned ThreadPreloadFonts(void* pFrame);
    // Starts ThreadPreloadFonts once; the frame waits for it when it goes.
    void StartPreloadFonts();

    CMarkMgr* GetMarkMgr() const { return m_pMarkMgr; }
    BaseShortCutMgr* GetBaseShortCutMgr() const { return m_pShortCutMgr.get(); }

    // The IO state of device number nIndex (any thread); ready when out of range.
    tagDevIoState GetDevIoState(int nIndex) const;
    void SetDevIoState(int nIndex, const tagDevIoState& state);

    static BYTE s_nDefaultShortCutSnapID;

    // Shared state of the frame.
    std::unique_ptr<BaseShortCutMgr> m_pShortCutMgr;
    float m_fScaleX = 1.0f;
    float m_fScaleY = 1.0f;
    // Limits of the views' zoom scale (device pixels per millimetre).
    float m_fMinZoomScale = 0.001f;
    float m_fMaxZoomScale = 2000.0f;
    std::atomic<BYTE> m_bAutoSaveAllowed{1};
    // The active pen list and current pen (a document's or the system's); not owned.
    std::vector<tagPenPar>* m_pPenList = nullptr;
    int* m_pCurPen = nullptr;
    // The rights table: one row of nine "0"/"1" texts per role and worker.
    int m_nUserLevel = 1;
    int m_nUserIndex = -1;
    std::vector<std::vector<CString>> m_vecPower;
    BYTE m_bRedraw = 1;
    CString m_strLoginUser;
    std::atomic<BYTE> m_bDevicesPresent{0};
    // Written by the IO monitor, read by the start checks: through the two
    // accessors above, which hold m_mtxDevIoState.
    std::array<tagDevIoState, kDevIoStateCount> m_arrDevIoState;
    CParaMgr* m_pParaMgr = nullptr;  // the process's one manager, not owned

protected:
    // Needs the marking manager set first: -1 without it or when the window
    // layer's creation fails.
    virtual int OnCreate(LPCREATESTRUCT lpCreateStruct);
    virtual void OnClose();

    CMarkMgr* m_pMarkMgr = nullptr;  // the process's one manager, never deleted

    DECLARE_MESSAGE_MAP()

private:
    mutable std::mutex m_mtxDevIoState;
    std::atomic<bool> m_bStopMark{false};
    HANDLE m_hPreloadFonts = nullptr;
};
