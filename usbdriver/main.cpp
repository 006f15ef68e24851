/*
 * Starts the program; theApp is constructed before main calls AfxWinMain.
 */
#include "PellwickApp.h"

CPellwickApp theApp;

int main(int argc, char** argv)
{
    return AfxWinMain(argc, argv);
}
