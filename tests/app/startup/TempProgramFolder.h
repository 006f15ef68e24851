// A temporary program folder with config/ and lang/ for application tests.
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "Lang.h"
#include "ModuleFolder.h"
#include "OrvCADApp.h"

struct TempProgramFolder {
    QTemporaryDir dir;
    TempProgramFolder()
    {
        QDir(dir.path()).mkpath("config");
        QDir(dir.path()).mkpath("lang");
        QDir(dir.path()).mkpath("run");
        QFile::setPermissions(dir.path() + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("KVT_RUNTIME_DIR", (dir.path() + "/run").toUtf8());
        const QString src = qEnvironmentVariable("KVT_SOURCE_DIR") + "/dist/lang/lang_chs.ini";
        QFile::copy(src, dir.path() + "/lang/lang_chs.ini");
        SetCoreProgramFolderForTests(Path());
        COrvCADApp::SetProgramFolderForTests(Path());
        CLang::Instance()->LoadLangIni(Path() + L"/lang/lang_chs.ini");
    }
    ~TempProgramFolder()
    {
        SetCoreProgramFolderForTests(L"");
        COrvCADApp::SetProgramFolderForTests(L"");
    }
    CString Path() const { return CString(dir.path().toStdWString()); }
    void WriteConfig(const std::string& body)
    {
        QFile f(dir.path() + "/config/KvtCAD.cfg");
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(("[FileBegin]\r\n" + body + "[FileEnd]\r\n").c_str());
    }
    std::string ReadConfig() const
    {
        QFile f(dir.path() + "/config/KvtCAD.cfg");
        f.open(QIODevice::ReadOnly);
        return f.readAll().toStdString();
    }
};
