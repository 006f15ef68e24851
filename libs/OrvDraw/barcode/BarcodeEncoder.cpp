/*
 * Encodes text as a barcode with zint and copies the resulting vector drawing into plain
 * structures. The symbol lives only for one call, so everything the caller needs, error text
 * included, is copied out before it is freed.
 */
#include "BarcodeEncoder.h"

#include <zint.h>

#include <memory>
#include <string>

namespace {

// zint's EAN takes 1-5 digits as an add-on alone and 6-7 as an EAN-8; the
// user chose EAN-13, so a short number is padded as zint pads 8-11 digits.
std::string Ean13Data(const std::string& data)
{
    // Only the part before a '+' is measured, and the add-on stays behind it: "12345+12" gets 7
    // zeros and becomes "000000012345+12". Without a '+' the whole text is the number.
    const size_t plus = data.find('+');
    const std::string main = data.substr(0, plus);
    if (main.empty() || main.size() >= 8 || main.find_first_not_of("0123456789") != std::string::npos)
        return data;
    return std::string(12 - main.size(), '0') + data;
}

}  // namespace

bool KvtEncodeBarcode(const tagBarcodeRequest& req, tagBarcodeVector* out)
{
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> sym(ZBarcode_Create(), ZBarcode_Delete);
    if (!sym) {
        out->strError = "barcode library unavailable";
        return false;
    }
    sym->symbology = req.nSymbology;
    sym->input_mode = UNICODE_MODE;
    sym->show_hrt = req.bShowText ? 1 : 0;
    if (req.bCheckDigit && (req.nSymbology == BARCODE_CODE39 || req.nSymbology == BARCODE_C25INTER))
        sym->option_2 = 1;
    sym->height = req.fHeight;
    const std::string data = req.nSymbology == BARCODE_EANX ? Ean13Data(req.strData) : req.strData;
    const int err = ZBarcode_Encode(sym.get(), reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
    // Codes below ZINT_ERROR are warnings, and the symbol is still used.
    if (err >= ZINT_ERROR || ZBarcode_Buffer_Vector(sym.get(), 0) >= ZINT_ERROR || !sym->vector) {
        out->strError = sym->errtxt;
        return false;
    }
    out->fWidth = sym->vector->width;
    out->fHeight = sym->vector->height;
    out->nModules = sym->width;
    out->fModuleUnits = 2 * sym->scale;  // zint's vector draws a module two units wide at scale 1
    // Shapes are appended to the lists in out, so the caller passes a fresh one for each symbol.
    for (auto* r = sym->vector->rectangles; r; r = r->next)
        out->rects.push_back({r->x, r->y, r->width, r->height});
    for (auto* c = sym->vector->circles; c; c = c->next)
        out->circles.push_back({c->x, c->y, c->diameter});
    for (auto* h = sym->vector->hexagons; h; h = h->next)
        out->hexagons.push_back({h->x, h->y, h->diameter});
    for (auto* s = sym->vector->strings; s; s = s->next)
        out->texts.push_back(
            {s->x, s->y, s->fsize, s->halign, std::string(reinterpret_cast<const char*>(s->text), size_t(s->length))});
    return true;
}
