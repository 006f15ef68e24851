// CFontsTool: places a text (kind 9) or, in the bar-code mode (kind 10), a
// bar code with its bottom-left corner at the click.
#pragma once

#include "PlaceTool.h"
#include "String.h"

class CFontsTool : public CPlaceTool {
public:
    // text: the content of the new shape.
    CFontsTool(CBaseView* view, CSketchHost* host, bool bBarcode, const CString& text)
        : CPlaceTool(view, host), m_bBarcode(bBarcode), m_strText(text)
    {
    }
    int GetCadToolKind() const override { return m_bBarcode ? CAD_TOOL_BARCODE : CAD_TOOL_TEXT; }

protected:
    std::unique_ptr<CBaseShape> MakeShape(const tagPOINTF& d) const override;

private:
    bool m_bBarcode;
    CString m_strText;
};
