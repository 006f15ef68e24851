// Fitting the nine-point field correction: the 3 x 3 grid of crosses at
// -grid, 0, +grid is marked without correction, the crosses' positions are
// measured, and the correction is the least-squares fit that sends the head
// where it must go for each measured point to land on its nominal place.
#pragma once

#include <vector>

#include "FieldCalib.h"
#include "MarkTypes.h"

// Nominal place of grid point i (row by row from the top left).
void NominalGridPoint(int i, double grid, double& x, double& y);
// The nine crosses (arms of half-length arm) to mark, with pen.
std::vector<tagMarkPolyline> GridCrossPaths(double grid, double arm, int pen);

enum class CalibFitResult {
    Ok,
    BadGrid,      // grid spacing not positive
    FarFromGrid,  // a measured point lies over a third of the spacing from its place
    Singular,     // the points do not span the field (repeated or in a line)
};
// Fits calib's coefficients to its grid and measured points and enables it;
// maxResidual is the largest miss of the fit at a grid point (mm). On a
// failure calib is left as it was.
CalibFitResult FitFieldCalib(tagFieldCalib& calib, double& maxResidual);
