// The nine-point fit: for distortions of the kind a scan head has, the
// corrected command lands each measured point on its nominal place.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "FieldCalibFit.h"

namespace {

using Distortion = std::function<void(double&, double&)>;

TEST(FieldCalibFitTest, CorrectionUndoesTheMeasuredDistortion)
{
    const double grid = 40;
    struct Case {
        const char* name;
        Distortion d;
        double tolerance;  // of a corrected point anywhere in the grid, mm
    } cases[] = {
        {"none", [](double&, double&) {}, 1e-9},
        {"scale and offset",
         [](double& x, double& y) {
             x = 1.02 * x + 0.3;
             y = 0.99 * y - 0.2;
         },
         1e-6},
        {"half a degree turned",
         [](double& x, double& y) {
             const double a = 0.5 * M_PI / 180, nx = x * std::cos(a) - y * std::sin(a);
             y = x * std::sin(a) + y * std::cos(a);
             x = nx;
         },
         0.01},
        {"pincushion",
         [](double& x, double& y) {
             const double nx = x * (1 + 2e-5 * y * y);
             y = y * (1 + 2e-5 * x * x);
             x = nx;
         },
         0.05},
    };
    for (const Case& c : cases) {
        tagFieldCalib calib;
        calib.dGrid = grid;
        for (int i = 0; i < 9; ++i) {
            NominalGridPoint(i, grid, calib.dMeasured[i][0], calib.dMeasured[i][1]);
            c.d(calib.dMeasured[i][0], calib.dMeasured[i][1]);
        }
        double residual = -1;
        ASSERT_EQ(FitFieldCalib(calib, residual), CalibFitResult::Ok) << c.name;
        EXPECT_EQ(calib.nEnable, 1);
        EXPECT_LT(residual, c.tolerance) << c.name;
        // A target between the grid points: corrected, then distorted by the
        // head, it lands where it was meant to.
        for (const auto& t : {std::pair{13.0, -27.0}, std::pair{-35.0, 35.0}, std::pair{0.0, 20.0}}) {
            double x = t.first, y = t.second;
            ApplyFieldCalib(calib, x, y);
            c.d(x, y);
            EXPECT_NEAR(x, t.first, c.tolerance) << c.name;
            EXPECT_NEAR(y, t.second, c.tolerance) << c.name;
        }
    }
}

TEST(FieldCalibFitTest, UnusableInputLeavesTheSetAsItWas)
{
    tagFieldCalib calib;
    calib.dGrid = 40;
    for (int i = 0; i < 9; ++i)
        NominalGridPoint(i, 40, calib.dMeasured[i][0], calib.dMeasured[i][1]);
    double residual;
    tagFieldCalib typo = calib;
    typo.dMeasured[4][0] = 40;  // the centre typed as a corner's value
    EXPECT_EQ(FitFieldCalib(typo, residual), CalibFitResult::FarFromGrid);
    EXPECT_EQ(typo.nEnable, 0);
    typo = calib;
    typo.dMeasured[2][1] = NAN;
    EXPECT_EQ(FitFieldCalib(typo, residual), CalibFitResult::FarFromGrid);
    typo = calib;
    typo.dGrid = 0;
    EXPECT_EQ(FitFieldCalib(typo, residual), CalibFitResult::BadGrid);
    EXPECT_EQ(GridCrossPaths(40, 2, 3).size(), 18u);
}

}  // namespace
