/*
 * Builds a repeatable mix of shapes in memory and saves it in one call with default document
 * parameters. The shapes stay owned by the local unique_ptrs until the function returns, and the
 * save gets only a parallel list of raw pointers.
 */
#include "NativeDrawing.h"

#include <memory>
#include <random>
#include <vector>

#include "Circle.h"
#include "DocParam.h"
#include "EllipseArc.h"
#include "FileUtil.h"
#include "Fonts.h"
#include "PolyLine.h"
#include "Polygon.h"
#include "Rectangle.h"

bool MakeNative(const QString& path, int n)
{
    // The fixed seed makes each run produce the same drawing for the same n, so timings of
    // different runs stay comparable.
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> pos(-45, 40), size(0.5f, 4);
    std::vector<std::unique_ptr<CBaseShape>> shapes;
    shapes.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const float x = pos(gen), y = pos(gen), s = size(gen);
        switch (i % 5) {
            case 0:
                // Every index here is a multiple of 5, as 1000 is, so texts fall at 0, 1000, 2000:
                // n = 2500 gives 3 texts and 497 rectangles.
                if (i % 1000 == 0) {
                    auto text = std::make_unique<CFonts>();
                    FONTS_PAR fp;
                    fp.dHeight = 2;
                    text->SetFonts(CString(L"LOT 4711"), 0, L"DejaVu Sans", fp, CODEBAR_PAR(), VARTEXT_PAR());
                    text->Move(x, y);
                    shapes.push_back(std::move(text));
                } else {
                    shapes.emplace_back(new CRectangle(Gdiplus::RectF(x, y, s, s)));
                }
                break;
            case 1:
                shapes.emplace_back(new CCircle(x, y, s / 2));
                break;
            case 2:
                shapes.emplace_back(new CEllipseArc(Gdiplus::RectF(x, y, s, s / 2), 0, 270));
                break;
            case 3:
                shapes.emplace_back(new CPolygon(Gdiplus::RectF(x, y, s, s), 6, 0.5));
                break;
            default:
                shapes.emplace_back(new CPolyLine({{x, y}, {x + s, y}, {x + s / 2, y + s}, {x, y + s / 3}}, false));
                break;
        }
    }
    // Borrowed pointers, valid only while shapes lives.
    std::vector<CBaseShape*> raw;
    for (const auto& s : shapes)
        raw.push_back(s.get());
    return CFileUtil::SaveQdx(CString(path.toStdWString().c_str()), CDocParam(), raw);
}
