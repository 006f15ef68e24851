// Runs a window operation on the UI thread and hands back its result.
#pragma once

#include "UiThread.h"

namespace kvt {
template <class R, class F>
R OnUi(F f)
{
    R r{};
    RunOnUiThread([&] { r = f(); });
    return r;
}
template <class F>
void OnUiVoid(F f)
{
    RunOnUiThread([&] { f(); });
}
}  // namespace kvt
