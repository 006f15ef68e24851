// CTwain: the frame's link to the scanners. The source manager is SANE,
// loaded at run time so that the program starts without it.
#pragma once

#include <sane/sane.h>

#include "WinTypes.h"

class CTwain {
public:
    using DSMEntryProc = decltype(&sane_init);

    CTwain() = default;
    CTwain(const CTwain&) = delete;
    CTwain& operator=(const CTwain&) = delete;
    virtual ~CTwain();

    // Loads the source manager's library and entry for hWnd: 1 when loaded
    // (or already loaded), 0 when hWnd is no window or the library or its
    // entry is missing. Nothing talks to a scanner yet.
    int InitTwain(HWND hWnd);
    // Closes the source manager when it was opened; the library stays.
    void ReleaseTwain();
    // ReleaseTwain, then frees the library; both pointers become null.
    void UnloadTwain();

    // The library file the manager is loaded from ("libsane.so.1"); tests
    // name another one.
    static void SetTwainLibraryName(const char* pszName);

    void* m_hTwainDLL = nullptr;        // the source manager's library
    DSMEntryProc m_pDSMProc = nullptr;  // its entry (sane_init)

protected:
    HWND m_hMessageWnd = nullptr;
    int m_bSourceSelected = 0;
    int m_bDSMOpen = 0;
    int m_bSourceOpen = 0;
    int m_bSourceEnabled = 0;
    int m_bModalUI = 0;
    short m_nImageCount = 0;
};
