// An image-library entry (its XML file) as placing it into a drawing reads
// it: every element, nested groups and hatch blocks. What it places must go
// into a drawing whose file opens again.
//
// KVT_FUZZ_SEEDS=<folder> writes entries of every kind of shape there (by
// this build's exporter) and ends.
#include <QImage>

#include <cstdlib>
#include <memory>
#include <string>

#include "BezierCurve.h"
#include "Circle.h"
#include "CombineShape.h"
#include "DocumentOracle.h"
#include "EllipseArc.h"
#include "FilledShape.h"
#include "Fonts.h"
#include "FuzzSupport.h"
#include "GroupShape.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"
#include "Points.h"
#include "PolyLine.h"
#include "Polygon.h"
#include "Rectangle.h"
#include "WinApp.h"

namespace {

void Prepare()
{
    static const bool ready = [] {
        kvtfuzz::Folder();
        kvt::EnsureApplication();
        kvt::SetMessageBoxHandler([](const kvt::MessageBoxRequest&) { return IDOK; });
        return true;
    }();
    (void)ready;
}

void WriteSeed(const std::string& folder, const char* name, std::initializer_list<CBaseShape*> shapes)
{
    COrvCADDoc doc;
    for (CBaseShape* s : shapes) {
        doc.AddShape(std::unique_ptr<CBaseShape>(s));
        doc.SelectShape(s, false);
    }
    QImage thumb;
    doc.ExportSelectionXml(&thumb, CString(kvt::Utf8ToWideStr(folder + "/" + name)));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* seeds = std::getenv("KVT_FUZZ_SEEDS")) {
        Prepare();
        const std::string folder = seeds;
        WriteSeed(folder, "lines",
                  {new CPolyLine({{0, 0}, {5, 1}, {3, 7}}, true), new CRectangle(Gdiplus::RectF(1, 9, 8, 4)),
                   new CCircle(3, 3, 2), new CEllipseArc(Gdiplus::RectF(0, 4, 6, 4), 30, 250),
                   new CPolygon(Gdiplus::RectF(0, 6, 6, 6), 6, 0.5), new CPoints({{1, 1}, {2, 2}})});
        QPainterPath p;
        p.moveTo(0, 0);
        p.cubicTo(1, 5, 4, 5, 6, 0);
        auto* group = new CGroupShape();
        group->AddChild(new CBezierCurve(p));
        auto* comb = new CCombineShape();
        comb->AddChild(new CRectangle(Gdiplus::RectF(0, 10, 10, 10)));
        comb->AddChild(new CCircle(5, 5, 2));
        group->AddChild(comb);
        auto* text = new CFonts();
        FONTS_PAR fp;
        fp.dHeight = 4;
        text->SetFonts(L"Ab1", 3, L"DejaVu Sans", fp, CODEBAR_PAR(), VARTEXT_PAR());
        WriteSeed(folder, "groups", {group, text});
        auto* filled = new CFilledShape();
        filled->AddChild(new CRectangle(Gdiplus::RectF(0, 10, 10, 10)));
        FILLED_PARS fill;
        fill.sets[0].bEnable = 1;
        fill.sets[0].dSpacing = 2;
        filled->SetParam(fill);
        filled->DoFill(0);
        WriteSeed(folder, "filled", {filled});
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Prepare();
    const CString path = kvtfuzz::WriteInput(".xml", data, size);
    COrvCADDoc doc;  // a new drawing each time: nothing carries over
    if (doc.ImportShapeXmlAt(path, nullptr))
        for (CBaseShape* s : doc.GetShapeVector())
            kvtfuzz::ExpectDocumentHolds(*s);
    return 0;
}
