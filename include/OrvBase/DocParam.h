// CDocParam: the parameters of one document: its pen list.
#pragma once

#include <vector>

#include "PenPar.h"

class CDocParam {
public:
    void SetPenList(const tagPenPar* pens, int count)
    {
        m_vecPens.assign(pens, pens + (pens && count > 0 ? count : 0));
    }
    const std::vector<tagPenPar>& GetPenList() const { return m_vecPens; }
    std::vector<tagPenPar>& GetPenList() { return m_vecPens; }

private:
    std::vector<tagPenPar> m_vecPens;
};
