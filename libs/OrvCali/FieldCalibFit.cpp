/*
 * Fits a polynomial correction that brings nine measured points back to their nominal places on a
 * 3 by 3 grid. NominalGridPoint sets the numbering that the crosses, the distance check, the fit
 * and the residual share. FitFieldCalib sums up normal equations in units of the grid, solves them
 * for x and for y, and converts the coefficients back to millimetres. The caller's calibration is
 * replaced only when everything succeeded.
 */
#include "FieldCalibFit.h"

#include <algorithm>
#include <cmath>
#include <utility>

void NominalGridPoint(int i, double grid, double& x, double& y)
{
    // Row by row from the upper left: with grid 50, point 0 is (-50, 50), point 4 the centre and
    // point 8 (50, -50).
    x = (i % 3 - 1) * grid;
    y = (1 - i / 3) * grid;
}

std::vector<tagMarkPolyline> GridCrossPaths(double grid, double arm, int pen)
{
    std::vector<tagMarkPolyline> out;
    for (int i = 0; i < 9; ++i) {
        double x, y;
        NominalGridPoint(i, grid, x, y);
        tagMarkPolyline h, v;
        // Two separate strokes per cross, so the grid comes to 18 polylines.
        h.nPen = v.nPen = pen;
        h.vecPoints = {{x - arm, y}, {x + arm, y}};
        v.vecPoints = {{x, y - arm}, {x, y + arm}};
        out.push_back(h);
        out.push_back(v);
    }
    return out;
}

namespace {
constexpr int kN = tagFieldCalib::kTerms;

// Solves a x = b (Gaussian elimination with partial pivoting); false when singular.
bool SolveCalib(double a[kN][kN], double b[kN], double x[kN])
{
    // Works in place: both a and b are overwritten.
    for (int c = 0; c < kN; ++c) {
        int pivot = c;
        for (int r = c + 1; r < kN; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                pivot = r;
        // An absolute limit will do because the caller scales by the grid, which keeps coordinates
        // within about 1.33.
        if (std::fabs(a[pivot][c]) < 1e-12)
            return false;
        for (int k = 0; k < kN; ++k)
            std::swap(a[c][k], a[pivot][k]);
        std::swap(b[c], b[pivot]);
        for (int r = c + 1; r < kN; ++r) {
            const double f = a[r][c] / a[c][c];
            for (int k = c; k < kN; ++k)
                a[r][k] -= f * a[c][k];
            b[r] -= f * b[c];
        }
    }
    for (int r = kN - 1; r >= 0; --r) {
        double s = b[r];
        for (int k = r + 1; k < kN; ++k)
            s -= a[r][k] * x[k];
        x[r] = s / a[r][r];
    }
    return true;
}
}  // namespace

CalibFitResult FitFieldCalib(tagFieldCalib& calib, double& maxResidual)
{
    maxResidual = 0.0;
    const double g = calib.dGrid;
    // The negated comparison also turns away NaN.
    if (!(g > 0.0) || !std::isfinite(g))
        return CalibFitResult::BadGrid;
    for (int i = 0; i < 9; ++i) {
        double nx, ny;
        NominalGridPoint(i, g, nx, ny);
        const double mx = calib.dMeasured[i][0], my = calib.dMeasured[i][1];
        // With grid 30 a point may lie up to 10 off: a deviation of (8, 6) passes, (9, 6) does
        // not. This also catches points typed into the wrong row.
        if (!std::isfinite(mx) || !std::isfinite(my) || std::hypot(mx - nx, my - ny) > g / 3.0)
            return CalibFitResult::FarFromGrid;
    }
    // Scaled by the grid so that the normal equations stay well conditioned.
    double ata[kN][kN] = {}, atbx[kN] = {}, atby[kN] = {};
    for (int i = 0; i < 9; ++i) {
        double nx, ny, t[kN];
        NominalGridPoint(i, g, nx, ny);
        FieldCalibTerms(calib.dMeasured[i][0] / g, calib.dMeasured[i][1] / g, t);
        for (int r = 0; r < kN; ++r) {
            for (int c = 0; c < kN; ++c)
                ata[r][c] += t[r] * t[c];
            atbx[r] += t[r] * nx / g;
            atby[r] += t[r] * ny / g;
        }
    }
    // Both solves need the same matrix and the first one destroys it, hence the copy.
    double a2[kN][kN];
    for (int r = 0; r < kN; ++r)
        for (int c = 0; c < kN; ++c)
            a2[r][c] = ata[r][c];
    double cx[kN], cy[kN];
    if (!SolveCalib(ata, atbx, cx) || !SolveCalib(a2, atby, cy))
        return CalibFitResult::Singular;
    // Back to millimetres: term x^p y^q was scaled by g^-(p+q), the result by g.
    static const int kDegree[kN] = {0, 1, 1, 2, 2, 2, 3, 3};
    tagFieldCalib fitted = calib;
    for (int k = 0; k < kN; ++k) {
        // With g = 50 the factor is 50 for the constant, 1 for degree 1 and 0.02 for degree 2.
        // kDegree has to follow the term order of FieldCalibTerms.
        const double s = g / std::pow(g, kDegree[k]);
        fitted.dCoefX[k] = cx[k] * s;
        fitted.dCoefY[k] = cy[k] * s;
    }
    fitted.nEnable = 1;
    for (int i = 0; i < 9; ++i) {
        double nx, ny;
        NominalGridPoint(i, g, nx, ny);
        double x = calib.dMeasured[i][0], y = calib.dMeasured[i][1];
        ApplyFieldCalib(fitted, x, y);
        // Eight terms rarely meet nine points exactly; the worst distance left is reported.
        maxResidual = std::max(maxResidual, std::hypot(x - nx, y - ny));
    }
    calib = fitted;
    return CalibFitResult::Ok;
}
