// KvtApp: the laser-marking CAD program.
#include "OrvCADApp.h"

COrvCADApp theApp;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
