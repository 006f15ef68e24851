// CTwain: the frame's link to the scanners. The source manager is SANE,
// loaded at run time so that the program starts without it: a source is a
// SANE device, enabling it shows its settings and scans, and each image
// arrives through DeliverImage on the UI thread.
#pragma once

#include <sane/sane.h>

#include <memory>
#include <vector>

#include "String.h"
#include "WinTypes.h"

class QImage;

// A scanner as the manager lists it.
struct tagScanSource {
    CString strName;   // the device name SANE opens
    CString strLabel;  // vendor and model, for people
};

// What the user chooses before a scan.
struct tagScanSettings {
    int nSource = 0;                // index into the sources
    std::vector<CString> vecModes;  // what the open source offers
    CString strMode;                // empty: the source's own
    int nMinDpi = 0, nMaxDpi = 0;   // 0: the source names no range
    int nResolution = 0;            // 0: the source's own
};

class CTwain {
public:
    using DSMEntryProc = decltype(&sane_init);

    CTwain();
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
    // Starts loading that library on a worker: the next InitTwain takes it
    // instead of loading it on the window's thread.
    static void PreloadTwain();

    // Opens the manager (once); false without the library.
    bool OpenSourceManager();
    // The scanners on this machine (network backends are not asked).
    std::vector<tagScanSource> ListSources();
    // Keeps the source chosen before, else takes the first one found; the
    // source-chosen flag (0 when there is no scanner).
    int ChooseDataSource();
    // Opens the chosen source (or pName); true when it is open.
    bool OpenDataSource(const CString* pName = nullptr);
    void CloseDataSource();
    void CloseSourceManager();
    // How many images one enable scans: -1 every image the source has (a
    // feeder's sheets; a flatbed has one), else at most that many.
    bool RequestImageCount(short nCount);
    // Shows the source's settings (AskScanSettings), then scans and hands
    // each image to DeliverImage. False when cancelled or nothing was
    // scanned; GetLastError says why after a failure.
    bool EnableDataSource();
    bool DisableDataSource();
    const CString& GetLastError() const { return m_strError; }
    const CString& GetSourceName() const { return m_strSource; }

    void* m_hTwainDLL = nullptr;        // the source manager's library
    DSMEntryProc m_pDSMProc = nullptr;  // its entry (sane_init)

protected:
    // The settings before a scan; false cancels. The sources and settings
    // come filled with what the open source offers.
    virtual bool AskScanSettings(const std::vector<tagScanSource>& sources, tagScanSettings& settings);
    // One scanned image (its resolution in its dots per metre); false when
    // it could not be used.
    virtual bool DeliverImage(const QImage& img, int nBitsPerPixel) = 0;

    HWND m_hMessageWnd = nullptr;
    int m_bSourceSelected = 0;
    int m_bDSMOpen = 0;
    int m_bSourceOpen = 0;
    int m_bSourceEnabled = 0;
    int m_bModalUI = 0;
    short m_nImageCount = 0;

private:
    struct SaneApi;
    void ReadSettings(tagScanSettings& s);
    void ApplySettings(const tagScanSettings& s);
    bool ScanOne(QImage& img, int& nBitsPerPixel, bool& bNoDocs);
    bool IsFeeder();
    std::unique_ptr<SaneApi> m_api;
    SANE_Handle m_hSource = nullptr;
    CString m_strSource;
    CString m_strError;
};
