// Settings dialog of the remote marking server (menu "MENU_TCP_MARK_SERVER"):
// shows the TCPCONFIG settings, stores them and restarts the listener and
// the serial port on Apply.
#pragma once

#include <vector>

#include "Button.h"
#include "ComboBox.h"
#include "DialogEx.h"

class CTcpMark;

class CDlgTcpMark : public CDialogEx {
public:
    enum { IDD = 583 };

    // pServer: not owned; the one server unless a test gives its own.
    explicit CDlgTcpMark(CTcpMark* pServer = nullptr, CWnd* pParent = nullptr);
    ~CDlgTcpMark() override;

    BOOL OnInitDialog() override;
    void OnBnClickedApply();
    void OnBnClickedTcpDoc();
    void OnBnClickedFixedLen();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    DECLARE_MESSAGE_MAP()

private:
    void InitTexts();
    void InitComCombos();
    void ShowStates();

    CTcpMark* m_pServer;
    int m_nPort = 0;
    int m_bMark = 0;
    int m_bStartMark = 0;
    int m_bMarkedSendText = 0;
    CComboBox m_comboPort;
    CComboBox m_comboBaudRate;
    CComboBox m_comboDataBits;
    CComboBox m_comboStopBits;
    CComboBox m_comboParity;
    int m_nComPort = 0;
    int m_nBaudRate = 0;
    int m_nDataBits = 0;
    int m_nStopBits = 0;
    int m_nParity = 0;
    std::vector<int> m_vecComPorts;
    int m_bComMark = 0;
    int m_bFixedLen = 0;
    int m_nFixedLen = 128;
};
