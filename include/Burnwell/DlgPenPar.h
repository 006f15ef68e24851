// CDlgPenPar: one pen's parameters (name, speed, power, frequency, pulse
// width, passes, enable and colour), edited on a copy that the caller
// stores when the dialog ends with OK. Values outside what the card takes
// are refused with a message and the dialog stays open.
#pragma once

#include "Dialog.h"
#include "PenPar.h"

class CDlgPenPar : public CDialog {
public:
    CDlgPenPar(int nPen, const tagPenPar& pen, CWnd* pParent = nullptr);

    tagPenPar m_pen;

    // "#RRGGBB" of a 0x00BBGGRR colour, and back (false: not a colour).
    static CString ColorText(unsigned int color);
    static bool ParseColor(const CString& text, unsigned int& color);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnPickColor();
    DECLARE_MESSAGE_MAP()

private:
    int m_nPen;
};
