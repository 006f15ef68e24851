/*
 * Builds a test grid of rectangles in which one parameter varies by column and another by row, so
 * that each cell has its own pen. The settings travel between the ini file and tagCailiaoSettings,
 * and BuildCailiaoGrid turns them into pens and shapes. It works in two passes: the first computes
 * and checks the values of each cell on a copy, the second creates the shapes once nothing can be
 * refused. A refused value is handed back as a tagCailiaoRefusal, which CailiaoRefusalText puts
 * into words.
 */
#include "CailiaoGrid.h"

#include <climits>
#include <cmath>
#include <cwchar>

#include "FilledShape.h"
#include "IniFile.h"
#include "Lang.h"
#include "PenParRange.h"
#include "Rectangle.h"

namespace {

const wchar_t* const kCailiaoSection = L"CAILIAO_MARK";

// As the C library reads them: leading digits only ("12.5" is 12, "x" is 0).
int CailiaoInt(const CString& s)
{
    return int(std::wcstol(s.GetString(), nullptr, 10));
}

double CailiaoReal(const CString& s)
{
    return std::wcstod(s.GetString(), nullptr);
}

// To the nearest whole number; beyond int's range (or NaN) a value the pen
// range refuses, never undefined.
int CailiaoRound(double v)
{
    // The test is written so that NaN fails it too. 19.6 gives 20 and 1e12 gives INT_MAX; the
    // limits lie just inside int's range of about 2.147e9.
    if (!(v > -2e9 && v < 2e9))
        return std::isnan(v) ? 0 : (v > 0 ? INT_MAX : INT_MIN);
    return int(std::lround(v));
}

int CailiaoClamp(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Writes the axis's value for index into the pen (or the spacing).
void ApplyMapping(int map, const CString& minText, const CString& gapText, int index, tagPenPar& pen, double& spacing)
{
    // The value is minimum + step * index: 2000 and 50 give 2150 at index 3. Speed and power drop
    // fractions from both texts before multiplying, so 20 and 12.5 at index 2 make 44, while the
    // frequency would be 45.
    switch (map) {
        case CAILIAO_MAP_SPEED:
            pen.fSpeed = float(CailiaoInt(minText) + CailiaoInt(gapText) * index);
            break;
        case CAILIAO_MAP_POWER:
            pen.fPower = float(CailiaoInt(minText) + CailiaoInt(gapText) * index);
            break;
        case CAILIAO_MAP_FREQ:
            pen.fFreq = float(CailiaoReal(minText) + CailiaoReal(gapText) * index);
            break;
        case CAILIAO_MAP_QPULSE:
            pen.nPulseWidth = CailiaoRound(CailiaoReal(minText) + CailiaoReal(gapText) * index);
            break;
        case CAILIAO_MAP_SPACING:
            spacing = CailiaoReal(minText) + CailiaoReal(gapText) * index;
            break;
    }
}

// The range of a pen value the grid may vary.
const PenParRange::tagRange& CailiaoRange(int map)
{
    switch (map) {
        case CAILIAO_MAP_SPEED:
            return PenParRange::kSpeed;
        case CAILIAO_MAP_POWER:
            return PenParRange::kPower;
        case CAILIAO_MAP_FREQ:
            return PenParRange::kFreq;
        // Pulse width arrives here, and so would the spacing, which has no range of its own.
        // Callers therefore pass one of the four pen values only.
        default:
            return PenParRange::kPulseWidth;
    }
}

}  // namespace

// Returns an empty text if nParam is not one of the four pen values. The names are indexed by
// nParam, so those constants must count from 0 in the order of this table.
CString CailiaoRefusalText(const tagCailiaoRefusal& refusal)
{
    static const wchar_t* const kNames[] = {L"IDS_SPEED", L"IDS_LASER_POWER", L"IDC_STATIC_FREQK", L"IDS_QMK"};
    if (refusal.nParam < CAILIAO_MAP_SPEED || refusal.nParam > CAILIAO_MAP_QPULSE)
        return CString();
    const PenParRange::tagRange& r = CailiaoRange(refusal.nParam);
    CString text;
    text.Format(CLang::Instance()->GetString(L"IDS_CAILIAO_RANGEERR"),
                CLang::Instance()->GetString(kNames[refusal.nParam]).GetString(), refusal.dValue, r.dMin, r.dMax);
    return text;
}

// Takes the default for a key that is absent. The keys must match those in Save, or a setting
// would not survive a restart.
void tagCailiaoSettings::Load(CIniFile& ini)
{
    nContinuous = ini.GetInt(kCailiaoSection, L"ContinuousMark", 0);
    fWidth = ini.GetFloat(kCailiaoSection, L"Width", 6);
    fHeight = ini.GetFloat(kCailiaoSection, L"Height", 6);
    fGap = ini.GetFloat(kCailiaoSection, L"RectGap", 4);
    nSpeed = ini.GetInt(kCailiaoSection, L"Speed", 2000);
    nPower = ini.GetInt(kCailiaoSection, L"Power", 50);
    fFreq = ini.GetFloat(kCailiaoSection, L"Freq", 200);
    fQPulse = ini.GetFloat(kCailiaoSection, L"Zkb", 20);
    bSelMark = ini.GetInt(kCailiaoSection, L"Selmark", 0);
    // The clamp keeps the mapping within the kinds ApplyMapping knows.
    nMapX = CailiaoClamp(ini.GetInt(kCailiaoSection, L"comboYsX", 0), 0, CAILIAO_MAP_SPACING);
    nMapY = CailiaoClamp(ini.GetInt(kCailiaoSection, L"comboYsY", 1), 0, CAILIAO_MAP_SPACING);
    // Stored is the count less one, so the default 3 means four columns.
    nNumX = CailiaoClamp(ini.GetInt(kCailiaoSection, L"combNumX", 3), 0, CAILIAO_MAX_COUNT - 1);
    nNumY = CailiaoClamp(ini.GetInt(kCailiaoSection, L"combNumY", 3), 0, CAILIAO_MAX_COUNT - 1);
    // The minimum and step stay as text and are parsed when the grid is built, because the mapped
    // parameter decides whether they are read as whole or real numbers.
    strMinX = ini.GetString(kCailiaoSection, L"minX", L"2000");
    strGapX = ini.GetString(kCailiaoSection, L"gapX", L"50");
    strMinY = ini.GetString(kCailiaoSection, L"minY", L"20");
    strGapY = ini.GetString(kCailiaoSection, L"gapY", L"5");
}

void tagCailiaoSettings::Save(CIniFile& ini) const
{
    ini.SetInt(kCailiaoSection, L"ContinuousMark", nContinuous);
    ini.SetFloat(kCailiaoSection, L"Width", fWidth);
    ini.SetFloat(kCailiaoSection, L"Height", fHeight);
    ini.SetFloat(kCailiaoSection, L"RectGap", fGap);
    ini.SetInt(kCailiaoSection, L"Speed", nSpeed);
    ini.SetInt(kCailiaoSection, L"Power", nPower);
    ini.SetFloat(kCailiaoSection, L"Freq", fFreq);
    ini.SetFloat(kCailiaoSection, L"Zkb", fQPulse);
    ini.SetInt(kCailiaoSection, L"Selmark", bSelMark);
    ini.SetInt(kCailiaoSection, L"comboYsX", nMapX);
    ini.SetInt(kCailiaoSection, L"comboYsY", nMapY);
    ini.SetInt(kCailiaoSection, L"combNumX", nNumX);
    ini.SetInt(kCailiaoSection, L"combNumY", nNumY);
    ini.SetString(kCailiaoSection, L"minX", strMinX);
    ini.SetString(kCailiaoSection, L"gapX", strGapX);
    ini.SetString(kCailiaoSection, L"minY", strMinY);
    ini.SetString(kCailiaoSection, L"gapY", strGapY);
}

// Clamps again because the field can be changed after Load. The result is at least 1: an nNumX of
// -1 gives one column.
int tagCailiaoSettings::CountX() const
{
    return CailiaoClamp(nNumX, 0, CAILIAO_MAX_COUNT - 1) + 1;
}

int tagCailiaoSettings::CountY() const
{
    return CailiaoClamp(nNumY, 0, CAILIAO_MAX_COUNT - 1) + 1;
}

// On false, pens, cells and info are unchanged. If both axes vary the same parameter, refusal is
// left as it was too; otherwise it receives the first value out of range.
bool BuildCailiaoGrid(const tagCailiaoSettings& s, const FILLED_PARS& fill, std::vector<tagPenPar>& pens,
                      std::vector<std::unique_ptr<CBaseShape>>& cells, std::vector<tagCailiaoCell>* info,
                      tagCailiaoRefusal* refusal)
{
    // The row's value would overwrite the column's, so the columns would not differ.
    if (s.nMapX == s.nMapY)
        return false;
    const int nx = s.CountX(), ny = s.CountY();
    const float W = s.fWidth, H = s.fHeight, G = s.fGap;
    // Centres the grid on the origin: four cells of width 6 with gaps of 4 span 36, so x0 is -18
    // and the columns start at -18, -8, 2 and 12.
    const float x0 = -(float(nx) * W + float(nx - 1) * G) / 2;
    const float y0 = -(float(ny) * H + float(ny - 1) * G) / 2;
    // Every cell has a pen of its own: a shorter table grows. The cells'
    // values are checked before any pen changes.
    std::vector<tagPenPar> newPens = pens;
    if (newPens.size() < size_t(nx * ny))
        newPens.resize(size_t(nx * ny));
    // The spacings start at 0 and stay there unless an axis varies the spacing.
    std::vector<double> spacings(size_t(nx * ny));
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            // Cells are numbered column by column: with four rows, column 2 and row 1 give pen 2 *
            // 4 + 1 = 9. The second pass must use the same formula.
            const int k = i * ny + j;
            tagPenPar& pen = newPens[size_t(k)];
            // The fixed values go in first so that the two mapped ones can replace theirs.
            pen.fSpeed = float(s.nSpeed);
            pen.fPower = float(s.nPower);
            pen.fFreq = s.fFreq;
            pen.nPulseWidth = CailiaoRound(s.fQPulse);
            pen.nEnable = 1;
            ApplyMapping(s.nMapX, s.strMinX, s.strGapX, i, pen, spacings[size_t(k)]);
            ApplyMapping(s.nMapY, s.strMinY, s.strGapY, j, pen, spacings[size_t(k)]);
            const tagCailiaoRefusal checks[] = {{CAILIAO_MAP_SPEED, pen.fSpeed},
                                                {CAILIAO_MAP_POWER, pen.fPower},
                                                {CAILIAO_MAP_FREQ, pen.fFreq},
                                                {CAILIAO_MAP_QPULSE, double(pen.nPulseWidth)}};
            for (const tagCailiaoRefusal& c : checks)
                if (!PenParRange::Holds(CailiaoRange(c.nParam), c.dValue)) {
                    if (refusal)
                        *refusal = c;
                    return false;
                }
        }
    pens = std::move(newPens);
    cells.clear();
    if (info)
        info->clear();
    const bool spacingMapped = s.nMapX == CAILIAO_MAP_SPACING || s.nMapY == CAILIAO_MAP_SPACING;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            const int k = i * ny + j;
            const double spacing = spacings[size_t(k)];
            // The Y passed is the cell's edge with the larger y: with a height of 6 and y0 at -18,
            // the first row gets -12.
            auto rect = std::make_unique<CRectangle>(
                Gdiplus::RectF(x0 + float(i) * (W + G), y0 + float(j) * (H + G) + H, W, H));
            std::unique_ptr<CBaseShape> cell;
            // A cell of almost no height has no area to hatch and stays a plain rectangle.
            if (H > 0.001f) {
                auto filled = std::make_unique<CFilledShape>();
                // release gives up the rectangle here, so from now on the filled shape must be its
                // owner.
                filled->AddChild(rect.release());
                // Each cell changes its own copy, so its spacing does not carry over to the next.
                // A mapped spacing of 0 or less is not refused; the cell then keeps the spacing
                // given in fill.
                FILLED_PARS par = fill;
                if (spacingMapped && spacing > 0)
                    for (tagHatchSet& set : par.sets)
                        set.dSpacing = spacing;
                filled->SetParam(par);
                filled->DoFill(0);
                cell = std::move(filled);
            } else {
                cell = std::move(rect);
            }
            // The pen number is cut to one byte, so a grid may have at most 256 cells if each is
            // to keep its own pen.
            cell->SetPen((unsigned char)k);
            cells.push_back(std::move(cell));
            if (info)
                info->push_back({k, i, j, spacing});
        }
    return true;
}

// States without a text, such as 6 to 9, give an empty string, so the caller must cope with having
// nothing to show.
CString CailiaoStateText(int state)
{
    const wchar_t* key = nullptr;
    switch (state) {
        case 0:
            key = L"IDS_CAILIAO_STATE0";
            break;
        case 1:
            key = L"IDS_CAILIAO_STATE1";
            break;
        case 2:
            key = L"IDS_MARKING";
            break;
        case 3:
            key = L"IDS_CAILIAO_STATE3";
            break;
        case 4:
            key = L"IDS_MARK_FINISH";
            break;
        case 5:
            key = L"IDS_CAILIAO_STATE5";
            break;
        case 10:
            key = L"IDS_CAILIAO_STATE10";
            break;
        default:
            return CString();
    }
    return CLang::Instance()->GetString(key);
}
