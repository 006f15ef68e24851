/*
 * Flattens paths laid out on a cylinder's surface into the plane below it: the coordinate across
 * the axis is taken as an arc length from the top line, and its sine gives the place seen from
 * above.
 */
#include "CylinderProjection.h"

#include <algorithm>
#include <cmath>

#include "MarkPart.h"

// Returns false with out empty when the diameter is not positive or a point lies too far round.
// out must not be the vector given as paths, as it is emptied first.
bool ProjectOntoCylinder(const std::vector<tagMarkPolyline>& paths, const tagProjectPar& par,
                         std::vector<tagMarkPolyline>& out)
{
    out.clear();
    const double r = par.dDiameter / 2.0;
    if (!(r > 0.0))
        return false;
    // Beyond a quarter of the circumference the surface turns away.
    const double reach = r * M_PI / 2.0;
    // Long lines are cut up because a straight one no longer maps to a straight one: a diameter of
    // 4 gives pieces of 0.1, one of 20 or more gives 0.5.
    const double piece = std::min(0.5, r / 20.0);
    for (const tagMarkPolyline& path : paths) {
        if (path.IsControl()) {
            out.push_back(path);
            continue;
        }
        tagMarkPolyline p = Subdivide(path, piece);
        for (tagMarkPoint& pt : p.vecPoints) {
            double& s = par.bAxisAlongX ? pt.y : pt.x;
            if (!std::isfinite(s) || std::fabs(s) > reach + 1e-9) {
                out.clear();
                return false;
            }
            // With r = 50 an arc length of 50 lands at 42.07; the limit of 78.54 lands at 50.
            s = r * std::sin(s / r);
        }
        out.push_back(std::move(p));
    }
    return true;
}
