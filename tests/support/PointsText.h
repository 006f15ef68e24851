// Points written as short text, so a test's table of expected outlines reads
// as the outlines do and a failure shows every point.
#pragma once

#include <stdio.h>

#include <string>
#include <vector>

#include "ShapePoint.h"

namespace kvttest {

inline std::string PointsText(const std::vector<tagPOINTF>& points)
{
    std::string s;
    char buf[64];
    for (const tagPOINTF& q : points) {
        snprintf(buf, sizeof buf, "(%.3g,%.3g)", q.x, q.y);
        s += buf;
    }
    return s;
}

// Each piece in brackets, in order.
inline std::string PiecesText(const std::vector<std::vector<tagPOINTF>>& pieces)
{
    std::string s;
    for (const auto& p : pieces)
        s += "[" + PointsText(p) + "]";
    return s;
}

}  // namespace kvttest
