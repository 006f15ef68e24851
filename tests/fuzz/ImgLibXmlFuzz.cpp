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
#include <vector>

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
#include "SeedShapes.h"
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

void WriteSeed(const std::string& folder, const char* name, const std::vector<CBaseShape*>& shapes)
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
        WriteSeed(folder, "lines", kvtfuzz::SeedLineShapes());
        auto* group = new CGroupShape();
        group->AddChild(new CBezierCurve(kvtfuzz::SeedCurvePath()));
        auto* comb = new CCombineShape();
        comb->AddChild(new CRectangle(Gdiplus::RectF(0, 10, 10, 10)));
        comb->AddChild(new CCircle(5, 5, 2));
        group->AddChild(comb);
        auto* text = kvtfuzz::SeedText();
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
