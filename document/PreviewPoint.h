// tagPreviewPoint: one point of the marking-path preview, in the view's
// device pixels. Consecutive points with the same path index form one
// polyline; nothing joins two paths.
#pragma once

struct tagPreviewPoint {
    int path = 0;
    float x = 0;
    float y = 0;
    int reserved = 0;
};
