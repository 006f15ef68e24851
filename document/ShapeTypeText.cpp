/*
 * Names a shape in falling steps: its caption, then the table's text for its type, then the bare
 * type name.
 */
#include "ShapeTypeText.h"

#include "BaseShape.h"
#include "Lang.h"

CString ShapeTypeText(const CBaseShape* shape)
{
    const CString type = shape->GetTypeName();
    CString key;
    // A type named X is looked up as IDS_SHAPE_TYPE_X.
    key.Format(L"IDS_SHAPE_TYPE_%s", type.GetString());
    CLang* lang = CLang::Instance();
    return lang->HasString(key) ? lang->GetString(key) : type;
}

CString ShapeDisplayName(const CBaseShape* shape)
{
    const CString caption = shape->GetCaption();
    return caption.IsEmpty() ? ShapeTypeText(shape) : caption;
}
