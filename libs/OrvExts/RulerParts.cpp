/*
 * Draws a ruler as a row of stretches, each one step of the axis long and centred on x = 0.
 * RulerParts checks the sizes, hands every tick to its stretch and gives all stretches but the
 * first a move of one step. NumberStrokes builds the labels from straight lines with the same pen
 * as the ticks, so no font is involved.
 */
#include "RulerParts.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {
// Seven-segment digits on a 0..1 x 0..2 cell: segments a (top) to g (middle).
const tagMarkPoint kSegment[7][2] = {
    {{0, 2}, {1, 2}}, {{1, 2}, {1, 1}}, {{1, 1}, {1, 0}}, {{0, 0}, {1, 0}},
    {{0, 0}, {0, 1}}, {{0, 1}, {0, 2}}, {{0, 1}, {1, 1}},
};
// Indexed by the digit; a letter minus 'a' is the row in kSegment.
const char* const kDigitSegments[10] = {"abcdef", "bc",     "abdeg", "abcdg",   "bcfg",
                                        "acdfg",  "acdefg", "abc",   "abcdefg", "abcdfg"};
}  // namespace

// x is the middle of the number and y its lower edge. A minus sign is not drawn.
std::vector<tagMarkPolyline> NumberStrokes(long value, double x, double y, double h, int pen)
{
    std::vector<tagMarkPolyline> out;
    const std::string digits = std::to_string(value < 0 ? -value : value);
    const double cell = h / 2.0;  // one unit of the cell
    // Digits are 1 cell wide and 1.6 cells apart, and the last has no gap after it: two digits of
    // height 2 take 3.2 - 0.6 = 2.6.
    const double width = 1.6 * cell * digits.size() - 0.6 * cell;
    double left = x - width / 2.0;
    for (char d : digits) {
        for (const char* s = kDigitSegments[d - '0']; *s; ++s) {
            const tagMarkPoint* seg = kSegment[*s - 'a'];
            tagMarkPolyline line;
            line.nPen = pen;
            line.vecPoints = {{left + seg[0].x * cell, y + seg[0].y * cell},
                              {left + seg[1].x * cell, y + seg[1].y * cell}};
            out.push_back(line);
        }
        left += 1.6 * cell;
    }
    return out;
}

std::vector<tagMarkPart> RulerParts(const tagRulerPar& par)
{
    std::vector<tagMarkPart> parts;
    // Asking for what must hold and negating the whole also refuses NaN, for which every one of
    // these comparisons is false.
    if (!(par.dLength > 0.0 && par.dSpacing > 0.0 && par.dShort > 0.0 && par.dMiddle > 0.0 && par.dLong > 0.0 &&
          par.dTextHeight >= 0.0 && par.dStep >= par.dSpacing))
        return parts;
    // The small addition saves the last tick from rounding: 0.3 / 0.1 comes out just under 3 and
    // would lose one.
    const double ticks = std::floor(par.dLength / par.dSpacing + 1e-9);
    const double stretches = std::ceil(par.dLength / par.dStep - 1e-9);
    // Compared as double, so a huge count never reaches the casts below.
    if (ticks > 10000 || stretches > 10000)
        return parts;
    const int axis = par.nAxis == 1 ? 1 : 0;
    parts.resize(static_cast<size_t>(std::max(1.0, stretches)));
    for (int i = 0; i <= static_cast<int>(ticks); ++i) {
        const double x = i * par.dSpacing;
        // The last tick (at the length) belongs to the last stretch.
        const size_t k = std::min(parts.size() - 1, static_cast<size_t>(std::floor(x / par.dStep + 1e-9)));
        // Length 100 with step 40 gives three stretches with centres 20, 60 and 100. The tick at
        // 50 falls into the second and is drawn at -10.
        const double centre = (k + 0.5) * par.dStep;
        const double len = i % 10 == 0 ? par.dLong : (i % 5 == 0 ? par.dMiddle : par.dShort);
        tagMarkPolyline tick;
        tick.nPen = par.nPen;
        tick.vecPoints = {{x - centre, 0.0}, {x - centre, len}};
        parts[k].vecPaths.push_back(tick);
        // Numbers only where they are whole millimetres.
        if (i % 10 == 0 && par.dTextHeight > 0.0 && std::fabs(x - std::round(x)) < 1e-6) {
            // With a spacing of 0.25 the tenth tick is at 2.5 and stays without a number, the
            // twentieth gets a 5.
            const long mm = std::lround(x);
            std::vector<tagMarkPolyline> num =
                NumberStrokes(mm, x - centre, par.dLong + par.dTextHeight / 2.0, par.dTextHeight, par.nPen);
            parts[k].vecPaths.insert(parts[k].vecPaths.end(), num.begin(), num.end());
        }
    }
    for (size_t k = 1; k < parts.size(); ++k)
        parts[k].dAxisMove[axis] = par.nDirection * par.dStep;
    return parts;
}
