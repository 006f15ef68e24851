// The frame's card-service links over the network card library and the
// marking manager's shape and network bindings, installed by the program.
#pragma once

#include "FrameCardService.h"

class CUDPServer;

class CTessnetCardService : public CFrameCardService {
public:
    // server: the card service (not owned); null takes the library's own.
    explicit CTessnetCardService(CUDPServer* server = nullptr);

    void InstallMarkShapes() override;
    void InstallMarkNetCards() override;
    void SetNeedFindCard(bool bNeed) override;
    void StopCardService() override;
    void PauseCardService() override;
    void RestartCardService(int linkMode) override;
    std::vector<tagNetCardRow> GetFoundCards() override;
    std::vector<tagIPandHost> GetBoundCards() override;
    bool BindCard(const CString& ip) override;
    bool UnbindCard(const CString& ip) override;
    bool DeleteBoundCard(const CString& ip) override;
    bool ChangeCardAddress(const CString& oldIp, const CString& newIp) override;

private:
    CUDPServer* Server() const;
    CUDPServer* m_pServer;
};
