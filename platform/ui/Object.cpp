/*
 * Answers class membership by following the m_pBaseClass links upward and comparing record
 * addresses, until one matches or the null after CObject ends the walk.
 */
#include "Object.h"

const CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), nullptr, nullptr};

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base)
            return true;
    return false;
}

const CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &classCObject;
}

BOOL CObject::IsKindOf(const CRuntimeClass* cls) const
{
    return cls && GetRuntimeClass()->IsDerivedFrom(cls) ? TRUE : FALSE;
}
