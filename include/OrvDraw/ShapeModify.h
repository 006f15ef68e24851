// SHAPE_MODIFY: one modification step of a polygon, replayed on its initial frame.
#pragma once

#include "VukBase.h"

// Steps: move (par1, par2 = dx, dy), rotate (par1 = degrees about refPoint),
// zoom (par1, par2 = factors about refPoint), slope (par1, par2 = degrees),
// mirror (par1 = flags about refPoint).
#define SHAPE_MODIFY_MOVE 100
#define SHAPE_MODIFY_ROTATE 101
#define SHAPE_MODIFY_ZOOM 102
#define SHAPE_MODIFY_NEW 103
#define SHAPE_MODIFY_SLOPE 104
#define SHAPE_MODIFY_MIRROR 105
// A whole affine map: MATRIX1 (par1 m11, par2 m12, refPoint dx dy), then MATRIX2 (par1 m21, par2 m22).
#define SHAPE_MODIFY_MATRIX1 106
#define SHAPE_MODIFY_MATRIX2 107

struct SHAPE_MODIFY : public VukRecord<SHAPE_MODIFY> {
    int cmd = SHAPE_MODIFY_NEW;
    double par1 = 0, par2 = 0, par3 = 0, par4 = 0;
    tagPOINTF refPoint;

    SHAPE_MODIFY() = default;
    SHAPE_MODIFY(const SHAPE_MODIFY& o)
        : VukRecord(), cmd(o.cmd), par1(o.par1), par2(o.par2), par3(o.par3), par4(o.par4), refPoint(o.refPoint)
    {
    }
    SHAPE_MODIFY& operator=(const SHAPE_MODIFY& o)
    {
        cmd = o.cmd;
        par1 = o.par1;
        par2 = o.par2;
        par3 = o.par3;
        par4 = o.par4;
        refPoint = o.refPoint;
        return *this;
    }
    bool AddAllProp(bool bSave, bool bReset);
};
