#include "MarkShapeBinding.h"

#include <algorithm>
#include <memory>
#include <thread>

#include "BaseMarkMgr.h"
#include "BaseShape.h"
#include "ElementShape.h"
#include "FileUtil.h"
#include "FilledShape.h"
#include "Fonts.h"
#include "MarkKeyInput.h"
#include "MarkTextSource.h"
#include "MarkValueStore.h"
#include "ResetVarTxt.h"
#include "UiThread.h"

namespace {
const double kFlattenTolerance = 0.01;  // mm

// A control element becomes one control step of the marking order.
bool ElementStep(const CElementShape& e, tagMarkPolyline& path)
{
    switch (e.GetShapeKind()) {
        case CAD_SHAPE_DELAY:
            path.control.nKind = MARK_CTL_DELAY;
            break;
        case CAD_SHAPE_INPUT:
            path.control.nKind = MARK_CTL_INPUT;
            break;
        case CAD_SHAPE_OUTPUT:
            path.control.nKind = MARK_CTL_OUTPUT;
            break;
        case CAD_SHAPE_EXTAXIS:
            path.control.nKind = MARK_CTL_EXTAXIS;
            break;
        case CAD_SHAPE_ENCODER:
            path.control.nKind = MARK_CTL_ENCODER;
            break;
        default:
            return false;
    }
    path.control.dValue = e.GetValue();
    path.control.nPort = e.GetPort();
    path.control.nLevel = e.GetLevel();
    return true;
}

// Copies of the documents' shapes, for a job made on another thread while
// the documents go on being edited (texts not yet laid out are laid out on
// the copies there, through the glyph cache's lock). The documents' thread
// waits meanwhile, so a large drawing is copied by several threads at once:
// they only read the shapes, which nothing changes while it waits.
bool CopyShapes(const std::vector<tagDocShape>& docs, tagDocsCopy& out)
{
    out.docs = docs;
    std::vector<CBaseShape**> places;
    for (tagDocShape& d : out.docs)
        for (CBaseShape*& shape : d.vecShapes)
            if (shape)
                places.push_back(&shape);
    auto copies = std::make_shared<std::vector<std::unique_ptr<CBaseShape>>>(places.size());
    const auto copy = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            (*copies)[i].reset((*places[i])->Clone());
            *places[i] = (*copies)[i].get();
        }
    };
    constexpr size_t kShapesAlone = 20000;
    const size_t parts = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
    if (places.size() < kShapesAlone || parts == 1) {
        copy(0, places.size());
    } else {
        std::vector<std::thread> helpers;
        const size_t each = (places.size() + parts - 1) / parts;
        for (size_t k = 1; k < parts; ++k)
            helpers.emplace_back(copy, std::min(places.size(), k * each), std::min(places.size(), (k + 1) * each));
        copy(0, std::min(places.size(), each));
        for (std::thread& t : helpers)
            t.join();
    }
    out.pOwner = std::move(copies);
    return true;
}

// The shapes are hatched together as copies inside one new filled shape,
// which goes to the front of ioShapes; the caller owns it from then on.
bool FillShapes(const FILLED_PARS& par, std::vector<CBaseShape*>& ioShapes, std::vector<CBaseShape*>& shapes,
                const CString& name)
{
    if (shapes.empty())
        return false;
    auto filled = std::make_unique<CFilledShape>();
    for (CBaseShape* s : shapes)
        if (s)
            filled->AddChild(s->Clone());
    if (filled->GetChildCount() == 0)
        return false;
    filled->SetPen(shapes[0]->GetPenIndex());
    filled->SetCaption(name.IsEmpty() && shapes[0] ? shapes[0]->GetCaption() : name);
    filled->SetParam(par);
    if (!filled->DoFill(0))
        return false;
    ioShapes.insert(ioShapes.begin(), filled.release());
    return true;
}
// Pen n of the document file at path takes the values; the file is written
// back only when it loaded and has that pen.
bool SavePen(const CString& path, int n, unsigned int c, float s, float p, float f, int w)
{
    std::vector<CBaseShape*> vec;
    if (!CFileUtil::LoadQdx(path, vec, nullptr, nullptr))
        return false;
    std::vector<std::unique_ptr<CBaseShape>> owned(vec.begin(), vec.end());
    CDocParamShape* doc = vec.empty() ? nullptr : dynamic_cast<CDocParamShape*>(vec[0]);
    if (!doc)
        return false;
    std::vector<tagPenPar>& pens = doc->m_param.GetPenList();
    if (n < 0 || n >= static_cast<int>(pens.size()))
        return false;
    pens[n].nColor = c;
    pens[n].fSpeed = s;
    pens[n].fPower = p;
    pens[n].fFreq = f;
    pens[n].nPulseWidth = w;
    return CFileUtil::SaveQdx(path, doc->m_param, std::vector<CBaseShape*>(vec.begin() + 1, vec.end()));
}
// A variable text of the documents: the next mark writes its next value.
bool HasSteppingTexts(const std::vector<tagDocShape>& docs)
{
    for (const tagDocShape& d : docs)
        for (CBaseShape* s : d.vecShapes)
            if (auto* t = dynamic_cast<CFonts*>(s); t && t->IsVarText())
                return true;
    return false;
}

// The variable texts of the marked documents step once per real mark, and
// their values are kept for the next run (no number is marked twice).
bool StepMarkedTexts(const std::vector<tagDocShape>& docs)
{
    std::vector<CBaseShape*> stepped;
    const auto step = [&docs, &stepped] {
        std::vector<tagVarTextDrawing> drawings;
        for (const tagDocShape& d : docs) {
            tagVarTextDrawing drawing{d.strDocPath, {}};
            for (CBaseShape* s : d.vecShapes)
                if (auto* t = dynamic_cast<CFonts*>(s); t && t->IsVarText() &&
                                                        std::find(stepped.begin(), stepped.end(), s) == stepped.end() &&
                                                        t->UpdateToNextShape()) {
                    stepped.push_back(s);
                    drawing.vecShapes.push_back(s);
                }
            if (!drawing.vecShapes.empty())
                drawings.push_back(std::move(drawing));
        }
        // Stored before the mark started: this finds them there, or keeps
        // what a document edited meanwhile now holds.
        if (!drawings.empty())
            CResetVarTxt::Instance()->SaveVarCurValue(drawings);
    };
    // The documents' shapes belong to the UI thread; without one nothing else touches them.
    if (!kvt::RunOnUiThread(step))
        step();
    return !stepped.empty();
}
}  // namespace

bool FlattenMarkShape(CBaseShape* shape, std::vector<tagMarkPolyline>& paths, std::wstring& text)
{
    if (!shape->IsVisible())
        return false;
    if (const CElementShape* e = dynamic_cast<const CElementShape*>(shape)) {
        tagMarkPolyline step;
        if (!ElementStep(*e, step))
            return false;
        paths.push_back(step);
        return true;
    }
    std::vector<std::vector<tagPOINTF>> polys;
    shape->GetFlattenPathPoints(polys, kFlattenTolerance);
    for (const std::vector<tagPOINTF>& poly : polys) {
        if (poly.empty())
            continue;
        tagMarkPolyline path;
        path.nPen = shape->GetPenIndex();
        for (const tagPOINTF& p : poly)
            path.vecPoints.push_back({p.x, p.y});
        paths.push_back(std::move(path));
    }
    if (const CFonts* font = dynamic_cast<const CFonts*>(shape))
        text = font->GetShownText().GetString();
    return !paths.empty();
}

void InstallMarkShapeBinding()
{
    CBaseMarkMgr::SetShapeFlattener(FlattenMarkShape);
    CBaseMarkMgr::SetShapeNameFunction([](const CBaseShape* s) { return s->GetCaption(); });
    CBaseMarkMgr::SetShapeReversedFunction([](const CBaseShape* s) { return s->m_bReverseOrder != 0; });
    CBaseMarkMgr::SetFillFunction(FillShapes);
    CBaseMarkMgr::SetPenSaveFunction(SavePen);
    CBaseMarkMgr::SetKeyInputFunctions(HasKeyInputTexts, RunKeyInputTexts);
    CBaseMarkMgr::SetMarkStepFunction(StepMarkedTexts);
    CBaseMarkMgr::SetMarkVariesFunction(HasSteppingTexts);
    CBaseMarkMgr::SetTextSourceCheck(ReadyTextSources);
    CBaseMarkMgr::SetTextSourceForget(ForgetTextSources);
    CBaseMarkMgr::SetShownTextFunction([](const CBaseShape* s, std::wstring& text) {
        const auto* font = dynamic_cast<const CFonts*>(s);
        if (font)
            text = font->GetShownText().GetString();
        return font != nullptr;
    });
    CBaseMarkMgr::SetValueStoreFunction(StoreNextValues);
    CBaseMarkMgr::SetShapeCopier(CopyShapes);
}
