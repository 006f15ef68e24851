#include "DialogTemplate.h"

#include <map>
#include <memory>
#include <mutex>

namespace kvt {
namespace {
std::mutex g_templatesMutex;
std::map<UINT, std::unique_ptr<DialogTemplate>>& Templates()
{
    static std::map<UINT, std::unique_ptr<DialogTemplate>> templates;
    return templates;
}
}  // namespace

void RegisterDialogTemplate(UINT id, DialogTemplate tmpl)
{
    std::lock_guard<std::mutex> lock(g_templatesMutex);
    Templates()[id] = std::make_unique<DialogTemplate>(std::move(tmpl));
}

const DialogTemplate* FindDialogTemplate(UINT id)
{
    std::lock_guard<std::mutex> lock(g_templatesMutex);
    auto it = Templates().find(id);
    return it == Templates().end() ? nullptr : it->second.get();
}
}  // namespace kvt
