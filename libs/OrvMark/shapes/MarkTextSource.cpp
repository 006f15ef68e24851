#include "MarkTextSource.h"

#include <algorithm>
#include <climits>

#include "BaseShape.h"
#include "Fonts.h"
#include "GroupShape.h"

namespace {
const int kMaxSourceDepth = 64;  // nesting of groups followed

// The first part of the text that takes a line or row and has none.
const TEXT_BASE_PAR* PartWithoutValue(const VARTEXT_PAR& vp)
{
    for (const auto& p : vp.vecParts)
        if (p && (p->nType == VARTEXT_ITEM_TEXT_FILES || p->nType == VARTEXT_ITEM_DATABASE) &&
            p->nSourceState != VARTEXT_SOURCE_OK)
            return p.get();
    return nullptr;
}

// A file or database part to read before the text is shown or marked: one
// without a value, or one a refused mark left to be read again.
bool HasPartToRead(const VARTEXT_PAR& vp)
{
    return PartWithoutValue(vp) ||
           std::any_of(vp.vecParts.begin(), vp.vecParts.end(), [](const auto& p) { return p && p->bReadAgain; });
}

int SourceReason(int state)
{
    switch (state) {
        case VARTEXT_SOURCE_EXHAUSTED:
            return MARK_SOURCE_EXHAUSTED;
        case VARTEXT_SOURCE_LOCKED:
            return MARK_SOURCE_LOCKED;
        case VARTEXT_SOURCE_TOO_LONG:
            return MARK_SOURCE_TOO_LONG;
        case VARTEXT_SOURCE_NOT_TEXT:
            return MARK_SOURCE_NOT_TEXT;
        default:
            return MARK_SOURCE_UNREADABLE;
    }
}

// The line or row (1 = the first) a part shows.
int SourceLine(const TEXT_BASE_PAR& part)
{
    if (const auto* f = dynamic_cast<const TEXT_FILES_PAR*>(&part))
        return f->GetLineNo();
    if (const auto* q = dynamic_cast<const TEXT_SQL_PAR*>(&part))
        return int(std::min<long long>((long long)q->nRow + q->nStartPos + 1, INT_MAX));
    return 0;
}

CString SourceName(const TEXT_BASE_PAR& part)
{
    if (const auto* f = dynamic_cast<const TEXT_FILES_PAR*>(&part))
        return f->strPath;
    if (const auto* q = dynamic_cast<const TEXT_SQL_PAR*>(&part))
        return q->strDbPath + L" (" + q->strTable + L"." + q->strColumn + L")";
    return CString();
}

// doc: the drawing of the shapes; name: how the refusal names a text,
// members of a group by the group's.
bool ReadyShapes(const std::vector<CBaseShape*>& shapes, const tagDocShape& doc, const CString* name, bool bForMark,
                 tagFieldRefusal& out, bool& laidOut, int depth)
{
    if (depth > kMaxSourceDepth)
        return true;
    for (size_t i = 0; i < shapes.size(); ++i) {
        CBaseShape* s = shapes[i];
        if (!s || !s->IsVisible())
            continue;
        // Named only when a refusal or a group's members need it: a drawing
        // of 200,000 shapes is looked through at every mark.
        const auto shownName = [&] {
            if (name)
                return *name;
            CString own = s->GetCaption();
            if (own.IsEmpty())
                own.Format(L"[%d]", int(i + 1));
            return own;
        };
        if (auto* t = dynamic_cast<CFonts*>(s)) {
            if (!t->IsVarText() || !HasPartToRead(t->GetVartextPar()))
                continue;
            // Laid out again from its own settings: the parts make their texts
            // anew. A mark takes what it reads now; a text only shown reads its
            // source again before it is marked.
            tagFontsData d(*t);
            if (bForMark)
                for (auto& p : d.vp.vecParts)
                    if (p)
                        p->bReadAgain = false;
            t->SetFonts(d.text, d.value, d.font, d.fp, d.cp, d.vp, 0, 1, false);
            laidOut = true;
            if (const TEXT_BASE_PAR* part = PartWithoutValue(t->GetVartextPar())) {
                out = tagFieldRefusal();
                out.nKind = MARK_REFUSAL_TEXT_SOURCE;
                out.strDocPath = doc.strDocPath;
                out.strDocTitle = doc.strDocTitle;
                out.strShape = shownName();
                out.strSource = SourceName(*part);
                out.nReason = SourceReason(part->nSourceState);
                out.nLine = SourceLine(*part);
                out.nMaxChars = VARTEXT_MAX_VALUE_CHARS;
                if (const auto* f = dynamic_cast<const TEXT_FILES_PAR*>(part))
                    out.strEncoding = f->strReadAs;
                return false;
            }
        } else if (auto* g = dynamic_cast<CGroupShape*>(s)) {
            std::vector<CBaseShape*> kids;
            for (size_t k = 0; k < g->GetChildCount(); ++k)
                kids.push_back(g->GetChild(k));
            const CString shown = shownName();
            if (!ReadyShapes(kids, doc, &shown, bForMark, out, laidOut, depth + 1))
                return false;
        }
    }
    return true;
}
void ForgetShapes(const std::vector<CBaseShape*>& shapes, int depth)
{
    if (depth > kMaxSourceDepth)
        return;
    for (CBaseShape* s : shapes) {
        if (auto* t = dynamic_cast<CFonts*>(s)) {
            t->ForgetSourceValues();
        } else if (auto* g = dynamic_cast<CGroupShape*>(s)) {
            std::vector<CBaseShape*> kids;
            for (size_t k = 0; k < g->GetChildCount(); ++k)
                kids.push_back(g->GetChild(k));
            ForgetShapes(kids, depth + 1);
        }
    }
}
}  // namespace

void ForgetTextSources(const std::vector<tagDocShape>& docs)
{
    for (const tagDocShape& d : docs)
        ForgetShapes(d.vecShapes, 0);
}

bool ReadyTextSources(const std::vector<tagDocShape>& docs, bool bForMark, tagFieldRefusal& out, bool& laidOut)
{
    for (const tagDocShape& d : docs)
        if (!ReadyShapes(d.vecShapes, d, nullptr, bForMark, out, laidOut, 0))
            return false;
    return true;
}
