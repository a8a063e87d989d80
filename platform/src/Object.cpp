/*
 * Keeps runtime class records, which are chained to their bases, and a table of registered classes
 * for lookup and creation by name. Each CClassInit adds its class to the table when it is
 * constructed and removes it when it is destroyed, so the classes of a loaded module can be found
 * only while that module is loaded. Lookups scan the table newest first under a mutex. A schema of
 * 0xFFFF marks a class as not serializable.
 */
#include "platform/Object.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace {
// Modules load and unload on any thread the host chooses; the table is small.
std::mutex& ClassTableMutex()
{
    // Function-local statics are built on first use, so a CClassInit in another translation unit
    // can register during static initialisation.
    static std::mutex m;
    return m;
}
std::vector<const CRuntimeClass*>& ClassTable()
{
    static std::vector<const CRuntimeClass*> t;
    return t;
}
}

// CObject has no base and no factory, and its schema of 0xFFFF makes it not serializable.
const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr};

CRuntimeClass* CObject::GetRuntimeClass() const
{
    return RUNTIME_CLASS(CObject);
}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

BOOL CObject::IsSerializable() const
{
    return GetRuntimeClass()->m_wSchema != 0xFFFF;
}

CObject* CRuntimeClass::CreateObject() const
{
    // A class without a factory cannot be created and yields null.
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    if (!pBaseClass)
        return FALSE;
    // The walk starts at the class itself, so every class counts as derived from itself.
    for (const CRuntimeClass* p = this; p; p = p->m_pBaseClass)
        if (p == pBaseClass)
            return TRUE;
    return FALSE;
}

const CRuntimeClass* CRuntimeClass::FromName(const char* lpszClassName)
{
    if (!lpszClassName)
        return nullptr;
    std::lock_guard<std::mutex> lock(ClassTableMutex());
    // Latest first, so a module loaded later wins, as in a module chain.
    auto& table = ClassTable();
    for (auto it = table.rbegin(); it != table.rend(); ++it)
        if (std::strcmp((*it)->m_lpszClassName, lpszClassName) == 0)
            return *it;
    return nullptr;
}

CObject* CRuntimeClass::CreateObject(const char* lpszClassName)
{
    const CRuntimeClass* p = FromName(lpszClassName);
    return p ? p->CreateObject() : nullptr;
}

CClassInit::CClassInit(const CRuntimeClass* pNewClass) : m_pClass(pNewClass)
{
    std::lock_guard<std::mutex> lock(ClassTableMutex());
    ClassTable().push_back(pNewClass);
}

CClassInit::~CClassInit()
{
    std::lock_guard<std::mutex> lock(ClassTableMutex());
    auto& table = ClassTable();
    // Only the first matching entry is erased, so a class registered twice stays findable until
    // both registrations end.
    for (auto it = table.begin(); it != table.end(); ++it)
        if (*it == m_pClass) {
            table.erase(it);
            break;
        }
}
