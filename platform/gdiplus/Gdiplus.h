// Umbrella header of the GDI+ layer.
#pragma once

#include "Bitmap.h"
#include "Brush.h"
#include "GdiplusTypes.h"
#include "Graphics.h"
#include "GraphicsPath.h"
#include "Matrix.h"
#include "Pen.h"
