// One extended axis of a marking-card parameter set.
#pragma once

#include "WinTypes.h"

// Holds the settings of one extended axis and a table that ties each setting to its configuration
// key. A row pairs a key stem and a stored form with a pointer to member, so one loop over the
// table can load or save a whole axis without naming its fields. A new axis starts with every
// value zero, and a field without a row in the table is not reached by such a loop.
struct tagAxisPar {
    WORD wEnable = 0;
    WORD wRotAxis = 0;
    WORD wRevRot = 0;
    // A WORD whose stored form is a float, so a value read back must fit 0 to 65535 and loses any
    // fraction.
    WORD wPPR = 0;
    float fLPR = 0.0f;
    float fMinCoord = 0.0f;
    float fMaxCoord = 0.0f;
    float fMinPPS = 0.0f;
    float fMaxPPS = 0.0f;
    float fRunPPS = 0.0f;
    float fSttPPS = 0.0f;
    float fAccTime = 0.0f;
    WORD wZeroType = 0;
    WORD wBHRevRotate = 0;
    float fZeroPPS = 0.0f;
    // Stored as an integer, so a fraction does not survive saving: 2.5 comes back as a whole
    // number.
    float fTimeout = 0.0f;
    WORD wAccur2Zero = 0;
    float fPPDec = 0.0f;
    WORD wMotorMode = 0;
    WORD wOrignLevel = 0;
    float fBufferTime = 0.0f;
    float fDislocCompensate = 0.0f;
    float fGapCompensate = 0.0f;
};

// The configuration keys of an axis's fields: the stem, then the axis number
// ("EAX_ENABLE0"). Each field is stored in a form of its own: an integer, a
// float, a count kept as a float, or a time kept as an integer.
enum class AxisKeyForm { Int, Float, IntAsFloat, FloatAsInt };

// Exactly one of pWord and pFloat is set in a row; test for null before applying it to an axis.
struct tagAxisKey {
    const wchar_t* szStem;
    // The form describes the stored text, not the member's type: IntAsFloat goes with pWord,
    // FloatAsInt with pFloat.
    AxisKeyForm form;
    WORD tagAxisPar::*pWord;
    float tagAxisPar::*pFloat;
};

// Stems carry no axis number; the row for wPPR gives "EAX_PPR1" for axis 1.
inline constexpr tagAxisKey g_AxisKeys[] = {
    {L"EAX_ENABLE", AxisKeyForm::Int, &tagAxisPar::wEnable, nullptr},
    {L"EAX_ROTAXIS", AxisKeyForm::Int, &tagAxisPar::wRotAxis, nullptr},
    {L"EAX_REVROT", AxisKeyForm::Int, &tagAxisPar::wRevRot, nullptr},
    {L"EAX_PPR", AxisKeyForm::IntAsFloat, &tagAxisPar::wPPR, nullptr},
    {L"EAX_LPR", AxisKeyForm::Float, nullptr, &tagAxisPar::fLPR},
    {L"EAX_MINCOORD", AxisKeyForm::Float, nullptr, &tagAxisPar::fMinCoord},
    {L"EAX_MAXCOORD", AxisKeyForm::Float, nullptr, &tagAxisPar::fMaxCoord},
    {L"EAX_MINPPS", AxisKeyForm::Float, nullptr, &tagAxisPar::fMinPPS},
    {L"EAX_MAXPPS", AxisKeyForm::Float, nullptr, &tagAxisPar::fMaxPPS},
    {L"EAX_RUNPPS", AxisKeyForm::Float, nullptr, &tagAxisPar::fRunPPS},
    {L"EAX_STTPPS", AxisKeyForm::Float, nullptr, &tagAxisPar::fSttPPS},
    {L"EAX_ACCTIME", AxisKeyForm::Float, nullptr, &tagAxisPar::fAccTime},
    {L"EAX_ZEROTYPE", AxisKeyForm::Int, &tagAxisPar::wZeroType, nullptr},
    {L"EAX_BHREVROTATE", AxisKeyForm::Int, &tagAxisPar::wBHRevRotate, nullptr},
    {L"EAX_ZEROPPS", AxisKeyForm::Float, nullptr, &tagAxisPar::fZeroPPS},
    {L"EAX_TIMEOUT", AxisKeyForm::FloatAsInt, nullptr, &tagAxisPar::fTimeout},
    {L"EAX_ACCUR2ZERO", AxisKeyForm::Int, &tagAxisPar::wAccur2Zero, nullptr},
    {L"EAX_PPDEC", AxisKeyForm::Float, nullptr, &tagAxisPar::fPPDec},
    {L"EAX_MOTORMODE", AxisKeyForm::Int, &tagAxisPar::wMotorMode, nullptr},
    {L"EAX_ORIGNLEVEL", AxisKeyForm::Int, &tagAxisPar::wOrignLevel, nullptr},
    {L"EAX_BUFFERTIME", AxisKeyForm::Float, nullptr, &tagAxisPar::fBufferTime},
    {L"EAX_DISLOCCOMPENSATE", AxisKeyForm::Float, nullptr, &tagAxisPar::fDislocCompensate},
    {L"EAX_GAPCOMPENSATE", AxisKeyForm::Float, nullptr, &tagAxisPar::fGapCompensate},
};
