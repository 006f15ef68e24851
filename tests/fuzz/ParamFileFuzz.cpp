// A configuration file as the program reads its system parameters and its
// parameter sets (config/KvtCAD.cfg, config/ZdcPar.cfg): every set the list
// names, each value checked against the range table.
#include "CodePage.h"
#include "FuzzSupport.h"
#include "IniFile.h"
#include "MarkMgrShared.h"
#include "ParaMgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvtfuzz::WriteInput("", data, size);  // "input" in the program folder
    CIniFile ini(L"input");
    CParaMgr::Instance()->Load(ini);
    const int count = ini.GetInt(kvt::markmgr::kZdcList, L"Count", 0);
    for (int i = 0; i < count && i < 256; ++i) {
        CString key;
        key.Format(L"Name%d", i);
        tagZdcPar z;
        z.strName = ini.GetString(kvt::markmgr::kZdcList, key, L"");
        if (!z.strName.IsEmpty())
            kvt::markmgr::ReadZdcPar(ini, z);
    }
    return 0;
}
