/*
 * Loads the table into the shared CLang instance first and Qt's texts only after that succeeded.
 */
#include "PellwickLanguage.h"

#include "IniFile.h"
#include "Lang.h"
#include "QtTranslation.h"

namespace {
const wchar_t kSysPar[] = L"SYSPAR";
}  // namespace

bool LoadPellwickLanguage(const CString& strFolder)
{
    CIniFile cfg;
    cfg.SetPath(strFolder + L"/config/KvtCAD.cfg");
    if (cfg.Parse() < 0)
        return false;
    CString path = cfg.GetString(kSysPar, L"LANGFILEPATH", L"/lang/lang_chs.ini");
    // Turns a configured "\lang\a.ini" into "/lang/a.ini", which is appended to strFolder as it
    // stands.
    path.Replace(L'\\', L'/');
    if (CLang::Instance()->LoadLangIni(strFolder + path) != 0)
        return false;
    InstallQtTranslation();
    return true;
}
