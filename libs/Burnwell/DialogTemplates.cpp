/*
 * Looks up and registers under one lock, so concurrent calls register an id once.
 */
#include "DialogTemplates.h"

#include <mutex>

void RegisterTemplateOnce(UINT id, kvt::DialogTemplate (*make)())
{
    static std::mutex s_mutex;
    std::lock_guard<std::mutex> lock(s_mutex);
    if (!kvt::FindDialogTemplate(id))
        kvt::RegisterDialogTemplate(id, make());
}
