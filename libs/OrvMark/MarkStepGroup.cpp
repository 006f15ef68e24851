/*
 * Gathers shape keys from several arrivals under one lock and hands the whole set to the last one
 * expected.
 */
#include "MarkStepGroup.h"

bool CMarkStepGroup::Arrive(const std::vector<tagDocShape>& started, std::set<ShapeKey>& keys)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const tagDocShape& d : started)
        for (const CBaseShape* s : d.vecShapes)
            m_keys.insert(KeyOf(d.strDocPath, s));
    if (m_nLeft <= 0 || --m_nLeft > 0)
        return false;
    keys.swap(m_keys);
    return true;
}
