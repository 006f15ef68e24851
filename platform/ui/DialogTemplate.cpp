#include "DialogTemplate.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include "CodePage.h"

namespace kvt {
namespace {
std::mutex g_templatesMutex;
std::map<UINT, std::unique_ptr<DialogTemplate>>& Templates()
{
    static std::map<UINT, std::unique_ptr<DialogTemplate>> templates;
    return templates;
}
}  // namespace

bool RegisterDialogTemplate(UINT id, DialogTemplate tmpl)
{
    std::lock_guard<std::mutex> lock(g_templatesMutex);
    std::unique_ptr<DialogTemplate>& slot = Templates()[id];
    if (!slot) {
        slot = std::make_unique<DialogTemplate>(std::move(tmpl));
        return true;
    }
    if (*slot == tmpl)
        return true;
    // Two dialogs on one id: the one shown would depend on who came last.
    std::fprintf(stderr, "dialog template %u is taken by \"%s\"; \"%s\" is not registered\n", id,
                 WideToUtf8Str(slot->caption).c_str(), WideToUtf8Str(tmpl.caption).c_str());
    return false;
}

const DialogTemplate* FindDialogTemplate(UINT id)
{
    std::lock_guard<std::mutex> lock(g_templatesMutex);
    auto it = Templates().find(id);
    return it == Templates().end() ? nullptr : it->second.get();
}
}  // namespace kvt
