// Writers of the image-library XML elements (library-internal).
#pragma once

#include <QPainterPath>
#include <string>
#include <vector>

#include "BaseShape.h"

namespace kvtxml {

std::wstring Num(double v);
std::wstring Attr(const wchar_t* name, double v);
std::wstring AttrText(const wchar_t* name, const CString& text);
// <tag><P x=".." y=".."/>...</tag>
std::wstring Points(const wchar_t* tag, const std::vector<tagPOINTF>& pts);
std::wstring Escape(const CString& text);
// Children of a group-like element.
std::wstring Children(const std::vector<CBaseShape*>& members);

}  // namespace kvtxml
