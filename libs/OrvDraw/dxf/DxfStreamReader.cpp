/*
 * Parses a DXF stream with a dxflib parser made anew for each call.
 */
#include "DxfStreamReader.h"

#include <dxflib/dl_dxf.h>

bool KvtReadDxfStream(std::istream& in, DL_CreationInterface* reader)
{
    DL_Dxf dxf;
    return dxf.in(in, reader);
}
