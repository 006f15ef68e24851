#include "BaseDoc.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CBaseDoc, CDocument)

CBaseDoc::CBaseDoc() { NewCore(); }

CBaseDoc::~CBaseDoc()
{
    // The core first: it frees the shapes only its records still reach.
    m_pCore.reset();
    for (CBaseShape* s : m_vecShapes)
        delete s;
}

void CBaseDoc::NewCore()
{
    m_pCore = std::make_unique<CCore>(this, nullptr);
    m_pCore->m_fnChanged = [this] { SetModifiedFlag(TRUE); };
}

void CBaseDoc::SetShapeVector(const std::vector<CBaseShape*>& shapes)
{
    m_vecShapes = shapes;
    std::erase_if(m_vecSelected, [this](CBaseShape* s) {
        return std::find(m_vecShapes.begin(), m_vecShapes.end(), s) == m_vecShapes.end();
    });
}

void CBaseDoc::AddShape(std::unique_ptr<CBaseShape> shape)
{
    if (shape)
        m_vecShapes.push_back(shape.release());
}

void CBaseDoc::SetSelection(const std::vector<CBaseShape*>& shapes)
{
    m_vecSelected.clear();
    for (CBaseShape* s : shapes)
        if (s && std::find(m_vecShapes.begin(), m_vecShapes.end(), s) != m_vecShapes.end() &&
            std::find(m_vecSelected.begin(), m_vecSelected.end(), s) == m_vecSelected.end())
            m_vecSelected.push_back(s);
}

void CBaseDoc::DeleteContents()
{
    m_vecSelected.clear();
    m_pCore.reset();
    for (CBaseShape* s : m_vecShapes)
        delete s;
    m_vecShapes.clear();
    NewCore();
}

bool CBaseDoc::RunKeyInputMark(int, int, int, unsigned long long, int, unsigned long long, int, CString, int, CString&)
{
    return false;
}
