// KvtApp: the laser-marking CAD program. The application object starts the
// frame through the start-up interface installed here; the frame reaches the
// network card service and the marking manager's bindings through the links
// installed here.
#include "FrameStartup.h"
#include "Heap.h"
#include "OrvCADApp.h"
#include "TessnetCardService.h"

COrvCADApp theApp;

int main(int argc, char** argv)
{
    // The start until the window shows takes about 4 MB of heap.
    kvt::PrefaultHeap(4 << 20);
    static CFrameStartup startup;
    static CTessnetCardService cardService;
    kvt::app::InstallAppStartup(&startup);
    CFrameCardService::Install(&cardService);
    return AfxWinMain(argc, argv);
}
