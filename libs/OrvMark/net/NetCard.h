// A network marking card connected through the card library. Its marking
// protocol is not part of this system: passes end in error, ports read 0.
#pragma once

#include "MarkCard.h"

class CUDPServer;

class CNetCard : public CMarkCard {
public:
    // server: the card service (not owned), ip: the card's address text.
    CNetCard(CUDPServer* server, const CString& devId, const CString& ip);

    bool IsConnected() const override;
    int RunPass(const CMarkJob& job, IMarkPassControl& ctl) override;
    bool GoTo(double x, double y) override;
    WORD GetInPorts() override { return 0; }
    WORD GetOutPorts() override { return 0; }
    bool SetOutPorts(WORD mask, WORD value) override;
    WORD GetLaserState() override { return 0; }
    bool FactoryCmd(const tagOrvCMD& cmd, tagOrvSTATE& state) override;
    bool FactoryData(const BYTE* data, int len) override;

private:
    CUDPServer* m_pServer;
};
