// The barcode encoder, a module of its own (libOrvDrawBarcode.so) that the
// drawing library loads at the first barcode: zint stays out of every start.
#pragma once

#include <string>
#include <vector>

struct tagBarcodeRequest {
    int nSymbology = 0;        // zint's symbology number
    bool bShowText = false;    // the human-readable line under the bars
    bool bCheckDigit = false;  // codes whose check digit is optional add it
    float fHeight = 1;         // in modules
    std::string strData;       // UTF-8
};

// The encoded symbol in zint's vector units (its own float values), y
// measured down from the top.
struct tagBarcodeVector {
    struct tagRect {
        float x, y, w, h;
    };
    struct tagRound {
        float x, y, diameter;
    };
    struct tagText {
        float x, y, fsize;
        int halign;  // 0 centre, 1 left, 2 right
        std::string text;
    };
    float fWidth = 0, fHeight = 0;
    int nModules = 0;  // the symbol's width in modules
    // One module's width in these units; fWidth also holds the quiet zones
    // zint adds of its own (EAN and UPC), so it cannot be divided by nModules.
    float fModuleUnits = 2;
    std::vector<tagRect> rects;
    std::vector<tagRound> circles, hexagons;
    std::vector<tagText> texts;
    std::string strError;  // why the encoding failed
};

// The module's one entry: false with out->strError when the data cannot be encoded.
extern "C" bool KvtEncodeBarcode(const tagBarcodeRequest& req, tagBarcodeVector* out);
using KvtEncodeBarcodeFn = bool (*)(const tagBarcodeRequest&, tagBarcodeVector*);
