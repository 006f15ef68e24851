// The system parameters that the program reads (section "SYSPAR" of
// "config/KvtCAD.cfg"; keys in libs/OrvBase/PARAMS.md).
#pragma once

#include <map>
#include <string>

#include "String.h"

struct tagSysPar {
    // The maker's contact lines of the about box.
    CString strCompany;
    CString strTel;
    CString strWebsite;
    // The device set-up guide has run once.
    int bDeviceSetupDone = 0;
    // Device selections of the device management: card id -> selected.
    std::map<std::wstring, int> mapUsbDevSel;
    std::map<std::wstring, int> mapNetDevSel;
    // The frame's start-up and auto-save settings.
    int bDeviceService = 1;
    // A network card that goes offline is shown in a message box.
    int bShowOffline = 1;
    // New and opened documents are bound to the first card when none holds them.
    int bAssocFirstDev = 1;
    // Master-card mode: only the master card's start input counts, and it
    // starts every card; the parameter goes to the marking manager with it.
    int bMasterCard = 0;
    int nMasterParam = 0;
    // IO starts mark the active document only (set by a start in single-card mode).
    int bIoMarkActiveDoc = 0;
    int bAutoSave = 0;
    // The auto-save period, 1 to kMaxAutoSaveMinutes (a day).
    static constexpr int kMaxAutoSaveMinutes = 1440;
    int nAutoSaveMinutes = 10;
    int nAppLook = 0;
    CString strStartProgram;
    CString strExitProgram;
};
