#include "CailiaoGrid.h"

#include <cwchar>

#include "FilledShape.h"
#include "IniFile.h"
#include "Lang.h"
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

int CailiaoClamp(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Writes the axis's value for index into the pen (or the spacing).
void ApplyMapping(int map, const CString& minText, const CString& gapText, int index, tagPenPar& pen, double& spacing)
{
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
            pen.nPulseWidth = int(CailiaoReal(minText) + CailiaoReal(gapText) * index + 0.5);
            break;
        case CAILIAO_MAP_SPACING:
            spacing = CailiaoReal(minText) + CailiaoReal(gapText) * index;
            break;
    }
}

}  // namespace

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
    nMapX = CailiaoClamp(ini.GetInt(kCailiaoSection, L"comboYsX", 0), 0, CAILIAO_MAP_SPACING);
    nMapY = CailiaoClamp(ini.GetInt(kCailiaoSection, L"comboYsY", 1), 0, CAILIAO_MAP_SPACING);
    nNumX = CailiaoClamp(ini.GetInt(kCailiaoSection, L"combNumX", 3), 0, CAILIAO_MAX_COUNT - 1);
    nNumY = CailiaoClamp(ini.GetInt(kCailiaoSection, L"combNumY", 3), 0, CAILIAO_MAX_COUNT - 1);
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

int tagCailiaoSettings::CountX() const
{
    return CailiaoClamp(nNumX, 0, CAILIAO_MAX_COUNT - 1) + 1;
}

int tagCailiaoSettings::CountY() const
{
    return CailiaoClamp(nNumY, 0, CAILIAO_MAX_COUNT - 1) + 1;
}

bool BuildCailiaoGrid(const tagCailiaoSettings& s, const FILLED_PARS& fill, std::vector<tagPenPar>& pens,
                      std::vector<std::unique_ptr<CBaseShape>>& cells, std::vector<tagCailiaoCell>* info)
{
    if (s.nMapX == s.nMapY)
        return false;
    const int nx = s.CountX(), ny = s.CountY();
    const float W = s.fWidth, H = s.fHeight, G = s.fGap;
    const float x0 = -(float(nx) * W + float(nx - 1) * G) / 2;
    const float y0 = -(float(ny) * H + float(ny - 1) * G) / 2;
    // Every cell has a pen of its own: a shorter table grows.
    if (pens.size() < size_t(nx * ny))
        pens.resize(size_t(nx * ny));
    cells.clear();
    if (info)
        info->clear();
    const bool spacingMapped = s.nMapX == CAILIAO_MAP_SPACING || s.nMapY == CAILIAO_MAP_SPACING;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            const int k = i * ny + j;
            tagPenPar& pen = pens[size_t(k)];
            pen.fSpeed = float(s.nSpeed);
            pen.fPower = float(s.nPower);
            pen.fFreq = s.fFreq;
            pen.nPulseWidth = int(s.fQPulse + 0.5f);
            pen.nEnable = 1;
            double spacing = 0;
            ApplyMapping(s.nMapX, s.strMinX, s.strGapX, i, pen, spacing);
            ApplyMapping(s.nMapY, s.strMinY, s.strGapY, j, pen, spacing);
            auto rect = std::make_unique<CRectangle>(
                Gdiplus::RectF(x0 + float(i) * (W + G), y0 + float(j) * (H + G) + H, W, H));
            std::unique_ptr<CBaseShape> cell;
            if (H > 0.001f) {
                auto filled = std::make_unique<CFilledShape>();
                filled->AddChild(rect.release());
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
            cell->SetPen((unsigned char)k);
            cells.push_back(std::move(cell));
            if (info)
                info->push_back({k, i, j, spacing});
        }
    return true;
}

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
