// The one table of remote commands: a new command is a row here and its
// handler (a member of CRemoteCommands or any function of that signature).
#include "RemoteCommands.h"

const std::vector<CRemoteCommands::tagCommand>& CRemoteCommands::Table()
{
    typedef CRemoteCommands C;
    static const std::vector<tagCommand> table = {
        {"L", &C::OnL},         {"GADS", &C::OnGADS}, {"GADC", &C::OnGADC}, {"ODC", &C::OnODC},
        {"CDC", &C::OnCDC},     {"SDC", &C::OnSDC},   {"DAD", &C::OnDAD},   {"CDAD", &C::OnCDAD},
        {"GDAD", &C::OnGDAD},   {"GPL", &C::OnGPL},   {"SDAP", &C::OnSDAP}, {"GDAP", &C::OnGDAP},
        {"M", &C::OnM},         {"ST", &C::OnST},     {"MR", &C::OnMR},     {"ME", &C::OnME},
        {"MSS", &C::OnMSS},     {"GMS", &C::OnGMS},   {"SOR", &C::OnSOR},   {"SORM", &C::OnSORM},
        {"GIS", &C::OnGIS},     {"GOS", &C::OnGOS},   {"SOS", &C::OnSOS},   {"GTC", &C::OnGTC},
        {"GLMTC", &C::OnGLMTC}, {"GAEN", &C::OnGAEN}, {"GP", &C::OnGP},     {"SETPOS", &C::OnSETPOS},
        {"SP", &C::OnSP},       {"RP", &C::OnRP},     {"SPIJ", &C::OnSPIJ}, {"SPI", &C::OnSPI},
        {"SPIN", &C::OnSPIN},
    };
    return table;
}
