// tagPOINTF: a point of a shape in millimetres, y up.
#pragma once

struct tagPOINTF {
    float x = 0;
    float y = 0;
};
