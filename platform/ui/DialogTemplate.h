// Dialog templates: the controls of a dialog resource, registered by id in
// code (the role of the resource script). Sizes are in pixels.
#pragma once

#include <string>
#include <vector>

#include "UiTypes.h"

namespace kvt {
enum class CtrlKind { Static, Edit, Button, CheckBox, Radio, GroupBox, ComboBox, ListBox, Picture, ListCtrl };

struct DialogControl {
    CtrlKind kind;
    int id;
    int x, y, cx, cy;
    std::wstring text;
    DWORD style = 0;
    bool operator==(const DialogControl&) const = default;
};

struct DialogTemplate {
    std::wstring caption;
    int cx = 300, cy = 200;
    std::vector<DialogControl> controls;
    bool operator==(const DialogTemplate&) const = default;
};

// Registers the template of dialog resource id. An id holds one dialog:
// registering another template on a taken id keeps the first, says so on
// standard error and returns false (the same template again is fine).
bool RegisterDialogTemplate(UINT id, DialogTemplate tmpl);
// The template of id; null when none is registered.
const DialogTemplate* FindDialogTemplate(UINT id);
}  // namespace kvt
