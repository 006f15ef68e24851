// The document file (.qdx, .qdxx) as opening a drawing reads it. An input
// that starts with the file's magic gets its payload size and checksum made
// right first (KVT_FUZZ_KEEP_HEADER=1 leaves them), so the records behind
// the header are what is fuzzed rather than the checksum.
//
// KVT_FUZZ_SEEDS=<folder> writes documents of every kind of shape there
// (from the writer of this build, so they follow the format) and ends.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QImage>

#include "BezierCurve.h"
#include "Circle.h"
#include "CombineShape.h"
#include "ElementShape.h"
#include "EllipseArc.h"
#include "FileUtil.h"
#include "FilledShape.h"
#include "Fonts.h"
#include "FuzzSupport.h"
#include "GroupShape.h"
#include "Picture.h"
#include "Points.h"
#include "PolyLine.h"
#include "Polygon.h"
#include "Rectangle.h"
#include "SeedShapes.h"
#include "VectorLimits.h"

namespace {

constexpr char kMagic[8] = {'K', 'V', 'T', 'Q', 'D', 'X', 0, 1};
constexpr size_t kHeaderSize = 8 + 4 + 4 + 8 + 4;

void WriteSeed(const std::string& folder, const char* name, std::vector<CBaseShape*> shapes)
{
    CDocParam par;
    tagPenPar pens[2];
    pens[1].strName = L"Pen";
    par.SetPenList(pens, 2);
    CFileUtil::SaveQdx(CString(kvt::Utf8ToWideStr(folder + "/" + name)), par, shapes);
    for (CBaseShape* s : shapes)
        delete s;
}

void WriteSeeds(const std::string& folder)
{
    WriteSeed(folder, "lines.qdxx", kvtfuzz::SeedLineShapes());
    const QPainterPath p = kvtfuzz::SeedCurvePath();
    auto* group = new CGroupShape();
    group->AddChild(new CCircle(10, 10, 1));
    auto* inner = new CGroupShape();
    inner->AddChild(new CBezierCurve(p));
    group->AddChild(inner);
    auto* comb = new CCombineShape();
    comb->AddChild(new CRectangle(Gdiplus::RectF(0, 10, 10, 10)));
    comb->AddChild(new CCircle(5, 5, 2));
    WriteSeed(folder, "groups.qdxx", {group, comb});
    auto* text = kvtfuzz::SeedText();
    auto* pic = new CPicture();
    QImage img(3, 2, QImage::Format_ARGB32);
    img.fill(QColor(10, 20, 30));
    pic->SetImage(img, Gdiplus::RectF(0, 5, 6, 4));
    WriteSeed(folder, "text-picture.qdxx", {text, pic});
    auto* filled = new CFilledShape();
    filled->AddChild(new CRectangle(Gdiplus::RectF(0, 10, 10, 10)));
    FILLED_PARS fill;
    fill.sets[0].dSpacing = 2;
    fill.sets[1].bEnable = 1;
    fill.sets[1].dAngle = 45;
    filled->SetParam(fill);
    filled->DoFill(0);
    WriteSeed(folder, "filled-elements.qdxx",
              {filled, new CElementShape(CAD_SHAPE_DELAY), new CElementShape(CAD_SHAPE_OUTPUT, {1, 2})});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* seeds = std::getenv("KVT_FUZZ_SEEDS")) {
        kvtfuzz::EnsureGuiApp();
        WriteSeeds(seeds);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvtfuzz::EnsureGuiApp();
    std::string bytes(reinterpret_cast<const char*>(data), size);
    static const bool keepHeader = std::getenv("KVT_FUZZ_KEEP_HEADER") != nullptr;
    if (!keepHeader && bytes.size() >= kHeaderSize && std::memcmp(bytes.data(), kMagic, 8) == 0) {
        const uint64_t payload = bytes.size() - kHeaderSize;
        const uint32_t crc = QdxCrc32(bytes.data() + kHeaderSize, payload);
        std::memcpy(&bytes[16], &payload, 8);
        std::memcpy(&bytes[24], &crc, 4);
    }
    const CString path = kvtfuzz::WriteInput(".qdxx", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    std::vector<CBaseShape*> shapes;
    int leftOut = 0;
    if (CFileUtil::LoadQdx(path, shapes, nullptr, nullptr, &leftOut)) {
        // Whatever the file held, the drawing opened has bounds a view shows.
        for (size_t i = 1; i < shapes.size(); ++i)
            if (!WithinVectorBound(shapes[i]->GetRectangle())) {
                std::fprintf(stderr, "an opened drawing holds a shape beyond the bound\n");
                std::abort();
            }
        // What the document does next with a drawing it opened.
        (void)CFileUtil::CalcShapesRectf(shapes);
        for (CBaseShape* s : shapes)
            delete s;
    }
    return 0;
}
