// A big drawing of the program's own format, as the program benchmarks open it.
#pragma once

#include <QString>

// Writes a drawing of n shapes side by side in the card's field
// (rectangles, circles, arcs, polygons, polylines, a text every thousand) to
// path; false when it cannot be saved.
bool MakeNative(const QString& path, int n);
