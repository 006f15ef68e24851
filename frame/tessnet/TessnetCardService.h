// The frame's card-service links over the network card library and the
// marking manager's shape and network bindings, installed by the program.
#pragma once

#include "FrameCardService.h"

class CTessnetCardService : public CFrameCardService {
public:
    void InstallMarkShapes() override;
    void InstallMarkNetCards() override;
    void SetNeedFindCard(bool bNeed) override;
    void StopCardService() override;
};
