#include "MarkKeyInput.h"

#include <algorithm>
#include <unordered_set>

#include "BaseDoc.h"
#include "DocTemplate.h"
#include "Fonts.h"
#include "GroupShape.h"
#include "Logger.h"
#include "WinApp.h"

namespace {
const int kMaxDepth = 64;  // nesting of groups followed

bool HasKeyInputPart(const CFonts& text)
{
    if (!text.IsVarText())
        return false;
    const tagFontsData d(text);
    return std::any_of(d.vp.vecParts.begin(), d.vp.vecParts.end(),
                       [](const auto& part) { return dynamic_cast<const TEXT_KEYIN_PAR*>(part.get()) != nullptr; });
}

void CollectKeyInputTexts(const std::vector<CBaseShape*>& shapes, std::vector<CFonts*>& out, int depth = 0)
{
    if (depth > kMaxDepth)
        return;
    for (CBaseShape* s : shapes) {
        if (auto* t = dynamic_cast<CFonts*>(s)) {
            if (HasKeyInputPart(*t))
                out.push_back(t);
        } else if (auto* g = dynamic_cast<CGroupShape*>(s)) {
            std::vector<CBaseShape*> kids;
            for (size_t k = 0; k < g->GetChildCount(); ++k)
                kids.push_back(g->GetChild(k));
            CollectKeyInputTexts(kids, out, depth + 1);
        }
    }
}

std::vector<CBaseDoc*> OpenDocuments()
{
    std::vector<CBaseDoc*> docs;
    CWinApp* app = AfxGetApp();
    if (!app)
        return docs;
    POSITION pos = app->GetFirstDocTemplatePosition();
    while (pos)
        if (CDocTemplate* t = app->GetNextDocTemplate(pos))
            for (CDocument* d : t->GetDocuments())
                if (auto* b = dynamic_cast<CBaseDoc*>(d))
                    docs.push_back(b);
    return docs;
}

// The open document bound by this path, else the one holding a shape of it
// (an unsaved document has no path to bind by).
CBaseDoc* FindDocument(const tagDocShape& bound)
{
    const std::vector<CBaseDoc*> open = OpenDocuments();
    if (!bound.strDocPath.IsEmpty())
        for (CBaseDoc* d : open)
            if (d->GetPathName().CompareNoCase(bound.strDocPath) == 0)
                return d;
    for (CBaseDoc* d : open) {
        const std::vector<CBaseShape*> own = d->GetShapeVector();
        for (CBaseShape* s : bound.vecShapes)
            if (std::find(own.begin(), own.end(), s) != own.end())
                return d;
    }
    return nullptr;
}

// The key-input text of the document with this id, found again after each
// prompt: an edit made while a prompt was open may have replaced or freed it.
CFonts* FindKeyInputText(CBaseDoc& doc, const GUID& id)
{
    std::vector<CFonts*> texts;
    CollectKeyInputTexts(doc.GetShapeVector(), texts);
    for (CFonts* t : texts)
        if (t->GetBaseID() == id)
            return t;
    return nullptr;
}

void CollectHeld(const std::vector<CBaseShape*>& shapes, std::unordered_set<const CBaseShape*>& out, int depth = 0)
{
    if (depth > kMaxDepth)
        return;
    for (CBaseShape* s : shapes) {
        out.insert(s);
        if (auto* g = dynamic_cast<CGroupShape*>(s)) {
            std::vector<CBaseShape*> kids;
            for (size_t k = 0; k < g->GetChildCount(); ++k)
                kids.push_back(g->GetChild(k));
            CollectHeld(kids, out, depth + 1);
        }
    }
}

// Each shape of the lists with its id, taken while all are alive.
std::vector<std::pair<const CBaseShape*, GUID>> ListedIds(const std::vector<tagDocShape>& docs)
{
    std::vector<std::pair<const CBaseShape*, GUID>> ids;
    for (const tagDocShape& d : docs)
        for (const CBaseShape* s : d.vecShapes)
            ids.emplace_back(s, s->GetBaseID());
    return ids;
}

// True when every listed shape is still held by an open document and is the
// same shape: only held shapes are read (one freed may be gone, or its place
// taken by a new shape with an id of its own).
bool ListsStillOpen(const std::vector<std::pair<const CBaseShape*, GUID>>& listed)
{
    std::unordered_set<const CBaseShape*> held;
    for (CBaseDoc* d : OpenDocuments())
        CollectHeld(d->GetShapeVector(), held);
    for (const auto& [shape, id] : listed)
        if (!held.count(shape) || !(shape->GetBaseID() == id))
            return false;
    return true;
}

// Every key-input part of the text asks the document; the text is laid out
// again with the answers. False when the document or the text went while
// a prompt was open.
bool AskText(const tagDocShape& bound, const GUID& id)
{
    CBaseDoc* doc = FindDocument(bound);
    CFonts* text = doc ? FindKeyInputText(*doc, id) : nullptr;
    if (!text)
        return false;
    tagFontsData d(*text);
    for (auto& part : d.vp.vecParts) {
        auto* key = dynamic_cast<TEXT_KEYIN_PAR*>(part.get());
        if (!key)
            continue;
        CString typed;
        if (!doc->RunKeyInputMark(key->bExactLen, key->nExactLen, key->bMin, key->ullMin, key->bMax, key->ullMax,
                                  key->nStored, key->strStored, key->nInputNo, typed))
            return false;
        key->strText = typed;
        doc = FindDocument(bound);
        if (!doc)
            return false;
    }
    text = FindKeyInputText(*doc, id);
    if (!text)
        return false;
    text->SetFonts(d.vp.GetText(1), d.value, d.font, d.fp, d.cp, d.vp, 0, 1, false);
    return true;
}
}  // namespace

bool HasKeyInputTexts(const std::vector<tagDocShape>& docs)
{
    std::vector<CFonts*> texts;
    for (const tagDocShape& d : docs)
        CollectKeyInputTexts(d.vecShapes, texts);
    return !texts.empty();
}

bool RunKeyInputTexts(const std::vector<tagDocShape>& docs)
{
    // Everything read from the lists is taken before the first prompt: the
    // prompts pump the UI, and an edit may free any of their shapes.
    const std::vector<std::pair<const CBaseShape*, GUID>> listed = ListedIds(docs);
    std::vector<std::pair<const tagDocShape*, GUID>> asks;
    for (const tagDocShape& d : docs) {
        std::vector<CFonts*> texts;
        CollectKeyInputTexts(d.vecShapes, texts);
        for (CFonts* t : texts)
            asks.emplace_back(&d, t->GetBaseID());
    }
    for (const auto& [bound, id] : asks)
        if (!AskText(*bound, id))
            return false;
    // The caller builds its job from these lists: a shape that an edit or a
    // closed document freed while a prompt was open must not be read.
    if (!ListsStillOpen(listed)) {
        CLogger::Instance()->LogText(L"key input: a drawing changed while the text was typed, mark not started");
        return false;
    }
    return true;
}
