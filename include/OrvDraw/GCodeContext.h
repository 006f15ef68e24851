// Output contexts of the G-code/HPGL writers and of the image-library XML writer.
#pragma once

#include <cfloat>
#include <fstream>
#include <string>
#include <vector>

struct GCodeContext {
    std::wstring strPath;
    std::ofstream out;
    float fLastX = FLT_MAX, fLastY = FLT_MAX, fLastZ = FLT_MAX;  // FLT_MAX: none written yet
    unsigned char bGCode = 1;                                    // 1 G-code, 0 HPGL
    unsigned char bBuffered = 0;
    std::vector<std::wstring> vecLines;

    explicit GCodeContext(const std::wstring& path) : strPath(path) {}
    // One line of output; "\n" is added (CR LF on disk, as text mode gives on Windows).
    void WriteLine(const std::wstring& line);
};

struct tagXmlBuff {
    std::wstring strPath;
    std::ofstream out;
    // Collecting instead of writing (members of a group are gathered first).
    bool bCollect = false;
    std::wstring strCollected;
    explicit tagXmlBuff(const std::wstring& path) : strPath(path) {}
    void WriteText(const std::wstring& text);
};
