// The nine-point field correction of a marking-card parameter set. A card
// that has it enabled sends the head to C(x, y) for every point (x, y) it
// marks, C being two polynomials in the terms 1, x, y, x², xy, y², x²y, xy²
// fitted to a 3 x 3 grid that was marked uncorrected and measured.
#pragma once

#include <cmath>

struct tagFieldCalib {
    static constexpr int kTerms = 8;
    int nEnable = 0;
    // The grid's points lie at -dGrid, 0 and +dGrid on both axes.
    double dGrid = 40.0;
    // Where each grid point was found, row by row from the top left.
    double dMeasured[9][2] = {};
    double dCoefX[kTerms] = {0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    double dCoefY[kTerms] = {0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0};
};

// The terms of the correction's polynomials at (x, y).
inline void FieldCalibTerms(double x, double y, double out[tagFieldCalib::kTerms])
{
    const double t[tagFieldCalib::kTerms] = {1.0, x, y, x * x, x * y, y * y, x * x * y, x * y * y};
    for (int i = 0; i < tagFieldCalib::kTerms; ++i)
        out[i] = t[i];
}

// The corrected point of (x, y) in (cx, cy); false when it is no number.
inline bool FieldCalibPoint(const tagFieldCalib& c, double x, double y, double& cx, double& cy)
{
    double t[tagFieldCalib::kTerms];
    FieldCalibTerms(x, y, t);
    cx = 0.0;
    cy = 0.0;
    for (int i = 0; i < tagFieldCalib::kTerms; ++i) {
        cx += c.dCoefX[i] * t[i];
        cy += c.dCoefY[i] * t[i];
    }
    return std::isfinite(cx) && std::isfinite(cy);
}

// The point the head is sent to for (x, y); (x, y) itself when disabled.
inline void ApplyFieldCalib(const tagFieldCalib& c, double& x, double& y)
{
    if (!c.nEnable)
        return;
    double cx = 0.0, cy = 0.0;
    if (FieldCalibPoint(c, x, y, cx, cy)) {
        x = cx;
        y = cy;
    }
}
