// The driver utility's free functions: the system version code and the
// version list, program and package paths, starting programs and removing
// a node of the card.
#pragma once

#include <string>
#include <vector>

#include "String.h"
#include "UsbDeviceTree.h"

class CWnd;

// The code of a (major, minor) system version: 1-4 up to 5.x, 5-9 for 6.x,
// 10 for 10, 11 for any other major.
int OsVersionCode(DWORD dwMajor, DWORD dwMinor);
// This system's code: the kernel release taken as the Windows release of its
// time (before 2.6: 5.1; 2.6: 6.1; 3.x: 6.3; 4 and later: 10.0); 0 when the
// release cannot be read.
int GetOsVersionCode();
// The version list for a code and the item it selects (-1: none).
int GetVersionListItems(int nCode, std::vector<CString>& items);
// The package file's place below the package folder for a list item; empty
// for an item out of range.
CString ManualInfSubPath(int nItem);
// The folder standing for the 32-bit programs folder (KVT_PROGRAM_FILES_X86,
// default "/opt"); false with GetLastError when it is not a folder.
bool GetProgramFilesX86(CString& strFolder);

// The folder without any path part named "x64".
CString RemoveX64Folders(const CString& strFolder);
// The first name in names that is an executable file in folder that only
// its owner may write; empty (with GetLastError) when none is.
CString FindProgramIn(const CString& strFolder, const std::vector<const wchar_t*>& names);
// The vendor installer in the folder ("CypressDriverInstaller.exe", else
// "CypressDriverInstaller_1.exe").
CString FindDriverInstaller(const CString& strFolder);
// The main program in the folder ("QzlApp.exe", else "OrvApp.exe", else
// this tree's own "KvtApp").
CString FindMainProgram(const CString& strFolder);

// Starts a program (no shell, no arguments) and, with bWait, waits for its
// end. A program that cannot start is reported in a message box.
bool RunProgram(const CString& strPath, bool bWait);

// Takes the node devInst with the hardware id out of the tree, reporting
// the outcome in message boxes owned by pWnd (success only with
// bReportSuccess); true when the node was taken out.
bool RemoveCardDevice(CWnd* pWnd, const CUsbDeviceTree& tree, const wchar_t* pszHardwareId, const std::wstring& devInst,
                      bool bReportSuccess);
