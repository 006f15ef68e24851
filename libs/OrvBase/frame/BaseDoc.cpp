#include "BaseDoc.h"

#include <algorithm>
#include <atomic>
#include <unordered_set>

#include "BaseView.h"
#include "FreedMemory.h"
#include "Heap.h"

IMPLEMENT_DYNCREATE(CBaseDoc, CDocument)

CBaseDoc::CBaseDoc()
{
    ListChanged();
    kvt::KeepFreedMemoryUntilIdle();
    NewCore();
}

CBaseDoc::~CBaseDoc()
{
    // The core first: it frees the shapes only its records still reach.
    m_pCore.reset();
    for (CBaseShape* s : m_vecShapes)
        delete s;
    // Given back once the program is idle: trimming inside the close would
    // make an open that follows at once fault the same pages in anew.
    kvt::GiveBackFreedMemoryWhenIdle();
}

void CBaseDoc::NewCore(CBaseView* view)
{
    // The old core goes first: it frees only shapes the list no longer holds.
    m_pCore.reset();
    m_pCore = std::make_unique<CCore>(this, view);
    m_pCore->m_fnChanged = [this] { SetModifiedFlag(TRUE); };
}

void CBaseDoc::ListChanged()
{
    static std::atomic<uint64_t> s_revisions{0};
    m_bIndexValid = false;
    m_nListRevision = ++s_revisions;
}

void CBaseDoc::SetShapeVector(const std::vector<CBaseShape*>& shapes)
{
    m_vecShapes = shapes;
    ListChanged();
    if (m_vecSelected.empty())
        return;
    const std::unordered_set<CBaseShape*> inList(m_vecShapes.begin(), m_vecShapes.end());
    // A shape that left is alive (the undo core holds it); should it come
    // back it must not claim a selection it no longer has.
    std::erase_if(m_vecSelected, [&](CBaseShape* s) {
        if (inList.count(s))
            return false;
        s->SetSelectFlag(0, false);
        return true;
    });
}

void CBaseDoc::AddShape(std::unique_ptr<CBaseShape> shape)
{
    if (shape) {
        m_vecShapes.push_back(shape.release());
        ListChanged();
    }
}

void CBaseDoc::AddShapes(const std::vector<CBaseShape*>& shapes)
{
    m_vecShapes.reserve(m_vecShapes.size() + shapes.size());
    for (CBaseShape* s : shapes)
        if (s)
            m_vecShapes.push_back(s);
    ListChanged();
}

size_t CBaseDoc::GuidHash::operator()(const GUID& g) const noexcept
{
    uint64_t h = g.Data1 ^ (uint64_t(g.Data2) << 32) ^ (uint64_t(g.Data3) << 48);
    for (int i = 0; i < 8; ++i)
        h = h * 1099511628211ull ^ g.Data4[i];
    return size_t(h);
}

void CBaseDoc::AppendToList(CBaseShape* shape)
{
    const bool indexed = m_bIndexValid;
    m_vecShapes.push_back(shape);
    ListChanged();
    if (indexed) {
        // As BuildIndex: a GUID already there keeps its first shape.
        m_mapIndex.emplace(shape->GetBaseID(), m_vecShapes.size() - 1);
        m_bIndexValid = true;
    }
}

void CBaseDoc::BuildIndex() const
{
    m_mapIndex.clear();
    m_mapIndex.reserve(m_vecShapes.size());
    for (size_t i = 0; i < m_vecShapes.size(); ++i)
        m_mapIndex.emplace(m_vecShapes[i]->GetBaseID(), i);
    m_bIndexValid = true;
}

CBaseShape* CBaseDoc::FindShapeByGUID(const GUID& id) const
{
    if (!m_bIndexValid)
        BuildIndex();
    auto it = m_mapIndex.find(id);
    // The index holds only shapes of the list; a GUID changed since is
    // checked, members of containers are searched the long way.
    if (it != m_mapIndex.end() && it->second < m_vecShapes.size() && m_vecShapes[it->second]->GetBaseID() == id)
        return m_vecShapes[it->second];
    return CShapeListHost::FindShapeByGUID(id);
}

bool CBaseDoc::IsFoundByGUID(const CBaseShape* s) const
{
    if (!s)
        return false;
    const GUID& id = s->GetBaseID();
    if (m_bIndexValid)
        return FindShapeByGUID(id) == s;
    // The index keeps the first top-level shape of each GUID.
    for (const CBaseShape* t : m_vecShapes)
        if (t->GetBaseID() == id)
            return t == s;
    return CShapeListHost::FindShapeByGUID(id) == s;
}

std::vector<CBaseShape*> CBaseDoc::ResolveGUIDs(const std::vector<GUID>& ids) const
{
    if (!m_bIndexValid)
        BuildIndex();
    std::vector<CBaseShape*> out(ids.size(), nullptr);
    std::vector<GUID> rest;
    std::vector<size_t> restAt;
    // Records made from a selection name shapes in list order: the shape
    // after the last one found is tried before the index.
    size_t next = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
        size_t at = next;
        if (at >= m_vecShapes.size() || m_vecShapes[at]->GetBaseID() != ids[i]) {
            auto it = m_mapIndex.find(ids[i]);
            at = it != m_mapIndex.end() ? it->second : m_vecShapes.size();
        }
        if (at < m_vecShapes.size() && m_vecShapes[at]->GetBaseID() == ids[i]) {
            out[i] = m_vecShapes[at];
            next = at + 1;
        } else {
            rest.push_back(ids[i]);
            restAt.push_back(i);
        }
    }
    if (!rest.empty()) {
        const std::vector<CBaseShape*> found = CShapeListHost::ResolveGUIDs(rest);
        for (size_t k = 0; k < rest.size(); ++k)
            out[restAt[k]] = found[k];
    }
    return out;
}

std::vector<GUID> CBaseDoc::GetSelShapeIDArray() const
{
    std::vector<GUID> ids;
    ids.reserve(m_vecSelected.size());
    for (CBaseShape* s : m_vecSelected)
        ids.push_back(s->GetBaseID());
    return ids;
}

CBaseView* CBaseDoc::NewShapeView() const
{
    const std::vector<CView*>& views = GetViews();
    return views.empty() ? nullptr : dynamic_cast<CBaseView*>(views.front());
}

void CBaseDoc::AddNewShape(CBaseShape* shape)
{
    if (shape)
        shape->SetDocView(this, NewShapeView());
}

void CBaseDoc::AddNewShapes(const std::vector<CBaseShape*>& shapes)
{
    // An import's hundred thousand shapes: the view is found once.
    CBaseView* view = NewShapeView();
    for (CBaseShape* s : shapes)
        if (s)
            s->SetDocView(this, view);
}

bool CBaseDoc::DeleteSelShape(CBaseShape* shape)
{
    auto it = std::find(m_vecShapes.begin(), m_vecShapes.end(), shape);
    if (it == m_vecShapes.end())
        return false;
    m_vecShapes.erase(it);
    ListChanged();
    // As in SetShapeVector: an undo may bring the shape back, and its flag
    // must not claim a selection the list no longer has.
    if (std::erase(m_vecSelected, shape))
        shape->SetSelectFlag(0, false);
    return true;
}

bool CBaseDoc::DeleteShapeByUUID(const GUID& id)
{
    for (CBaseShape* s : m_vecShapes)
        if (s->GetBaseID() == id)
            return DeleteSelShape(s);
    return false;
}

void CBaseDoc::DeleteSelShapeByUUID(const GUID& id)
{
    std::erase_if(m_vecSelected, [&](CBaseShape* s) { return s->GetBaseID() == id; });
}

void CBaseDoc::SetSelection(const std::vector<CBaseShape*>& shapes)
{
    for (CBaseShape* s : m_vecSelected)
        s->SetSelectFlag(0, false);
    m_vecSelected.clear();
    if (shapes.empty())
        return;
    // A click picks one shape: searching the list is cheaper than an index.
    std::unordered_set<CBaseShape*> inList, taken;
    if (shapes.size() > 8)
        inList.insert(m_vecShapes.begin(), m_vecShapes.end());
    for (CBaseShape* s : shapes) {
        if (!s || !taken.insert(s).second)
            continue;
        if (inList.empty() ? std::find(m_vecShapes.begin(), m_vecShapes.end(), s) != m_vecShapes.end()
                           : inList.count(s) != 0) {
            m_vecSelected.push_back(s);
            s->SetSelectFlag(1, false);
        }
    }
}

void CBaseDoc::DeleteContents()
{
    m_vecSelected.clear();
    m_pCore.reset();
    for (CBaseShape* s : m_vecShapes)
        delete s;
    m_vecShapes.clear();
    ListChanged();
    NewCore();
}

bool CBaseDoc::RunKeyInputMark(int, int, int, unsigned long long, int, unsigned long long, int, CString, int, CString&)
{
    return false;
}

int CBaseDoc::ArrayCopiesWithText(int, int, int, int, int, float, float, int, int, CString, CString)
{
    return -1;
}

int CBaseDoc::ArrayCopies(int, int, bool, int, double, double, double, int)
{
    return -1;
}

int CBaseDoc::SetFillParam(FILLED_PARS, int)
{
    return 0;
}

int CBaseDoc::FillSelectedShapes(FILLED_PARS, int, std::vector<CBaseShape*>)
{
    return 0;
}

void CBaseDoc::DeleteFill(bool) {}

int CBaseDoc::SetArcAngles(double, double, int)
{
    return 0;
}

int CBaseDoc::GetCircleProperty(double&, double&, double&)
{
    return 0;
}

int CBaseDoc::SetCircleProperty(double, double, double, int)
{
    return 0;
}

int CBaseDoc::GetPolygonProperty(int&)
{
    return 0;
}

int CBaseDoc::SetPolygonSides(int)
{
    return 0;
}

int CBaseDoc::GetRectRound(int&, int&, int&, int&)
{
    return 0;
}

int CBaseDoc::SetRectRound(int, int, int, int)
{
    return 0;
}

int CBaseDoc::SetEncoderDistance(float)
{
    return 0;
}

int CBaseDoc::GetEncoderDistance(float&)
{
    return 0;
}

int CBaseDoc::SetDelayTime(int)
{
    return 0;
}

int CBaseDoc::GetDelayTime(int&)
{
    return 0;
}

void CBaseDoc::ClearTextFlag() {}

void CBaseDoc::SetTextParam(float) {}

bool CBaseDoc::SetTextFonts(CFonts*, const CString&, const CString&, const FONTS_PAR&, const CODEBAR_PAR&,
                            const VARTEXT_PAR&, CString&)
{
    return false;
}

void CBaseDoc::SetSelectionPen(unsigned char) {}

int CBaseDoc::NotifyPropertyPane(int)
{
    return 0;
}
