// CODEBAR_PAR: barcode settings of a text of kind barcode.
#pragma once

struct CODEBAR_PAR {
    int nSymbology = 20;         // zint symbology number (20 = Code 128)
    double dModuleWidth = 0.25;  // millimetres per module
    double dHeight = 10.0;       // bar height of linear codes, millimetres
    int bInverse = 0;            // swap bars and spaces
    int nQuietZone = 0;          // modules of quiet zone drawn around an inverse code
    int bShowText = 0;
    int nCheckDigit = 0;
    bool operator==(const CODEBAR_PAR& o) const = default;
};
