// The program's links that the frame reaches at start-up and close and that
// its tests run without: the network card service and the marking manager's
// binding to the drawing library's shapes. The program installs them; the
// defaults do nothing.
#pragma once

class CFrameCardService {
public:
    virtual ~CFrameCardService() = default;

    // The drawing library's shapes flattened, filled and saved for marking.
    virtual void InstallMarkShapes() {}
    // Network cards of the card service served to the marking manager.
    virtual void InstallMarkNetCards() {}
    // The card service's search for new cards.
    virtual void SetNeedFindCard(bool /*bNeed*/) {}
    // Ends the card service's threads before the process's statics go.
    virtual void StopCardService() {}

    // Not owned; null restores the defaults.
    static void Install(CFrameCardService* pService);
    static CFrameCardService& Get();
};
