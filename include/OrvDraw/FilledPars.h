// FILLED_PARS: how a shape is hatched. Up to four hatch sets, each a family of
// parallel lines at an angle and spacing; the outline may be marked too.
#pragma once

#include "String.h"

class CIniFile;
class CShapeArchiveIn;
class CShapeArchiveOut;

#define FILL_HATCH_SETS 4

struct tagHatchSet {
    int bEnable = 0;
    int nAngleStepOption = 0;  // non-zero: the angle grows by dAngleStep on each refill
    double dAngleStep = 0;     // degrees
    double dAngle = 0;         // degrees, counter-clockwise from the x axis
    double dSpacing = 0.1;     // millimetres between lines
    double dEdgeOffset = 0;    // lines kept this far inside the outline
    int nBidirectional = 1;    // alternate the direction of successive lines
};

struct FILLED_PARS {
    int nOutline = 1;       // bit 0: mark the outline as well
    int nOutlineFirst = 1;  // non-zero: the outline before the hatch
    int nKeepSeparate = 0;  // fill each shape on its own instead of together
    tagHatchSet sets[FILL_HATCH_SETS];

    FILLED_PARS() { sets[0].bEnable = 1; }
    void Copy(const FILLED_PARS& o) { *this = o; }
    bool HasOutline() const { return (nOutline & 1) != 0; }
    // Section "FILLPARA" of the given configuration object.
    bool ReadFromIni(CIniFile* ini);
    bool SaveToIni(CIniFile* ini) const;
    bool operator==(const FILLED_PARS& o) const;
    // In the document file.
    void Write(CShapeArchiveOut& ar) const;
    bool Read(CShapeArchiveIn& ar);
    // Hatch set n (0 to 2) as the 192-byte block of the image library, and back.
    void ToBlock(int n, unsigned char block[192]) const;
    void FromBlock(int n, const unsigned char block[192]);
};
