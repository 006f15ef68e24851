// CInputIPDlg: an IPv4 address (a network card's new address), preset from
// a dotted text and read back as one after OK. The address is kept with the
// first octet in the most significant byte.
#pragma once

#include "DialogEx.h"

#define IDD_DLG_INPUTIP 675
#define IDC_IPADDRESS 2120
#define IDC_STATIC_IPNOTE 2121

class CInputIPDlg : public CDialogEx {
public:
    CInputIPDlg();
    BOOL OnInitDialog() override;
    void OnOK() override;

    // A text that is not four numbers 0-255 leaves the address as it was.
    void SetAddress(const CString& text);
    void GetAddress(CString& text) const;

    unsigned long m_dwAddress = 0xC0A80001;  // 192.168.0.1
};
