// FONTSCHAR: the outline of one character of a text: points with GDI+ path
// point types (0 start, 1 line, 3 Bezier, 0x80 closes the figure).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "String.h"
#include "VukBase.h"

struct FONTSCHAR : public VukRecord<FONTSCHAR> {
    CString Name;
    std::wstring strName;
    std::vector<tagPOINTF> vecPoints;
    std::vector<uint8_t> vecTypes;

    FONTSCHAR() = default;
    FONTSCHAR(const FONTSCHAR& o)
        : VukRecord(), Name(o.Name), strName(o.strName), vecPoints(o.vecPoints), vecTypes(o.vecTypes)
    {
    }
    FONTSCHAR(FONTSCHAR&& o)
    noexcept
        : VukRecord(),
          Name(std::move(o.Name)),
          strName(std::move(o.strName)),
          vecPoints(std::move(o.vecPoints)),
          vecTypes(std::move(o.vecTypes))
    {
    }
    FONTSCHAR& operator=(const FONTSCHAR& o)
    {
        Name = o.Name;
        strName = o.strName;
        vecPoints = o.vecPoints;
        vecTypes = o.vecTypes;
        return *this;
    }
    FONTSCHAR& operator=(FONTSCHAR&& o) noexcept
    {
        Name = std::move(o.Name);
        strName = std::move(o.strName);
        vecPoints = std::move(o.vecPoints);
        vecTypes = std::move(o.vecTypes);
        return *this;
    }
    FONTSCHAR* Clone() const { return new FONTSCHAR(*this); }  // caller owns the copy
    bool AddAllProp(bool bSave, bool bReset);
    // The outline these points describe, and the points of an outline.
    QPainterPath ToPath() const;
    void FromPath(const QPainterPath& path);
};
