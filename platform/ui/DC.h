// CDC: the device context a view draws on, over a QPainter that the
// painting code may use directly (GDI+ Graphics wraps the same painter).
#pragma once

#include "UiTypes.h"

class QPainter;

class CDC {
public:
    CDC() = default;
    explicit CDC(QPainter* pPainter) : m_pPainter(pPainter) {}
    virtual ~CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    QPainter* GetPainter() const { return m_pPainter; }
    BOOL IsPrinting() const { return FALSE; }
    // Fills a rectangle with an RGB colour (0x00BBGGRR).
    void FillSolidRect(LPCRECT lpRect, DWORD clr);

private:
    QPainter* m_pPainter = nullptr;  // not owned
};
