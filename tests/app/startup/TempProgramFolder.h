// A temporary program folder with config/, lang/ and a runtime folder for
// application tests, the application's program folder too while it lives.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include "Lang.h"
#include "OrvCADApp.h"
#include "TestProgramFolder.h"

struct TempProgramFolder : kvttest::TestProgramFolder {
    TempProgramFolder() : kvttest::TestProgramFolder("kvt-app-")
    {
        QDir(DirPath()).mkpath("lang");
        QDir(DirPath()).mkpath("run");
        QFile::setPermissions(DirPath() + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("KVT_RUNTIME_DIR", (DirPath() + "/run").toUtf8());
        const QString src = qEnvironmentVariable("KVT_SOURCE_DIR") + "/dist/lang/lang_chs.ini";
        QFile::copy(src, DirPath() + "/lang/lang_chs.ini");
        COrvCADApp::SetProgramFolderForTests(Path());
        CLang::Instance()->LoadLangIni(Path() + L"/lang/lang_chs.ini");
    }
    ~TempProgramFolder() { COrvCADApp::SetProgramFolderForTests(L""); }
    QString DirPath() const { return QString::fromStdString(Dir().string()); }
};
