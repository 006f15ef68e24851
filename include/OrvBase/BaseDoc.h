// CBaseDoc: the base of the system's documents: the top-level shape list,
// the selection, the document parameters and the undo core.
#pragma once

#include <memory>
#include <vector>

#include "Core.h"
#include "DocParam.h"
#include "Document.h"

class CBaseDoc : public CDocument, public CShapeListHost {
    DECLARE_DYNCREATE(CBaseDoc)
public:
    CBaseDoc();
    ~CBaseDoc() override;

    std::vector<CBaseShape*> GetShapeVector() const override { return m_vecShapes; }
    // The list itself, without a copy (the views read it at every paint).
    const std::vector<CBaseShape*>& GetShapeList() const { return m_vecShapes; }
    // Shapes that leave the list are the undo core's to keep or free; the
    // selection keeps only shapes still in the list.
    void SetShapeVector(const std::vector<CBaseShape*>& shapes) override;
    // Appends a shape the document then owns (null is ignored).
    void AddShape(std::unique_ptr<CBaseShape> shape);

    const std::vector<CBaseShape*>& GetSelection() const { return m_vecSelected; }
    // Selects the given shapes of the list; others are ignored.
    void SetSelection(const std::vector<CBaseShape*>& shapes);
    void ClearSelection() { m_vecSelected.clear(); }

    CDocParam& GetDocParam() { return m_DocParam; }
    // The document number the program gives each document (0 before).
    int m_nDocID = 0;
    CCore* GetCore() const { return m_pCore.get(); }

    // Frees every shape and undo record; the document is empty afterwards.
    void DeleteContents() override;

    // Asked by marking before it marks a text that takes typed input: the
    // checks for the text (exact length, numeric bounds), two values kept for
    // the asker, the input bit to wait for (0 none). True with the typed text
    // in strOut; the base asks nobody and answers false (no input).
    virtual bool RunKeyInputMark(int bExactLen, int nExactLen, int bMin, unsigned long long ullMin, int bMax,
                                 unsigned long long ullMax, int nStored, CString strStored, int nInputNo,
                                 CString& strOut);

private:
    void NewCore();

    // Owned, as Core.h lays out (the core's interface trades raw pointers).
    std::vector<CBaseShape*> m_vecShapes;
    std::vector<CBaseShape*> m_vecSelected;  // references into m_vecShapes
    CDocParam m_DocParam;
    std::unique_ptr<CCore> m_pCore;
};
