// CObject with run-time class information: IsKindOf and dynamic creation
// by class, as the document templates and the key routing need them.
#pragma once

#include "WinTypes.h"

class CObject;

// One static record exists per class and its address is the identity, so a copy would not compare
// equal to the original.
struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    CObject* (*m_pfnCreateObject)();  // null when not dynamically creatable
    // Null ends the chain, as in CObject's own record.
    const CRuntimeClass* m_pBaseClass;

    // A new object of this class, owned by the caller; null when the class
    // cannot be created dynamically.
    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    // A class counts as derived from itself; a null base gives false.
    bool IsDerivedFrom(const CRuntimeClass* base) const;
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    // Goes through the virtual GetRuntimeClass, so it tests the object's real class, not the
    // pointer's. A null cls gives FALSE.
    BOOL IsKindOf(const CRuntimeClass* cls) const;
    static const CRuntimeClass classCObject;
};

// RUNTIME_CLASS(CObject) becomes &CObject::classCObject. The name is pasted into the member name,
// so it must be unqualified.
#define RUNTIME_CLASS(cls) (&cls::class##cls)

// Leaves the access at public for whatever follows it in the class.
#define DECLARE_DYNAMIC(cls)               \
public:                                    \
    static const CRuntimeClass class##cls; \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(cls) \
    DECLARE_DYNAMIC(cls)       \
    static CObject* CreateObject();

// base must be the direct base with a record of its own; naming a higher one makes IsKindOf miss
// the class skipped. The record holds only constants and addresses, so it is ready before dynamic
// initialization.
#define IMPLEMENT_DYNAMIC(cls, base)                                                         \
    const CRuntimeClass cls::class##cls = {#cls, sizeof(cls), nullptr, RUNTIME_CLASS(base)}; \
    const CRuntimeClass* cls::GetRuntimeClass() const                                        \
    {                                                                                        \
        return RUNTIME_CLASS(cls);                                                           \
    }

// Needs a default constructor. Pairs with DECLARE_DYNCREATE, and the stored function is what lets
// CRuntimeClass::CreateObject return an object instead of null.
#define IMPLEMENT_DYNCREATE(cls, base)                                                                  \
    CObject* cls::CreateObject()                                                                        \
    {                                                                                                   \
        return new cls;                                                                                 \
    }                                                                                                   \
    const CRuntimeClass cls::class##cls = {#cls, sizeof(cls), &cls::CreateObject, RUNTIME_CLASS(base)}; \
    const CRuntimeClass* cls::GetRuntimeClass() const                                                   \
    {                                                                                                   \
        return RUNTIME_CLASS(cls);                                                                      \
    }
