// KvtApp: the laser-marking CAD program. The application object starts the
// frame through the start-up interface the frame installs here.
#include "FrameStartup.h"
#include "OrvCADApp.h"

COrvCADApp theApp;

int main(int argc, char** argv)
{
    static CFrameStartup startup;
    kvt::app::InstallAppStartup(&startup);
    return AfxWinMain(argc, argv);
}
