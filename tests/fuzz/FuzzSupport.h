// Shared pieces of the fuzz programs: a program folder of their own (run log,
// configuration), the GUI application the drawing readers need, and the
// input written to a file for the readers that take a path.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "CodePage.h"
#include "String.h"
#include "TestProgramFolder.h"

namespace kvtfuzz {

// The program folder for the whole run, made on first use.
inline kvttest::TestProgramFolder& Folder()
{
    static kvttest::TestProgramFolder folder("kvt-fuzz-");
    return folder;
}

// Offscreen: a fuzz run has no display.
inline void EnsureGuiApp()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        new QGuiApplication(argc, argv);
    }
}

// The input as the file "input<ext>" in the program folder, written over on
// every call; its path.
inline CString WriteInput(const char* ext, const uint8_t* data, size_t size)
{
    const std::string path = Folder().At(std::string("input") + ext);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return CString(kvt::Utf8ToWideStr(path));
}

}  // namespace kvtfuzz
