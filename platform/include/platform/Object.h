// CObject and run-time classes: class names, derivation tests and creation by
// name, in the MFC shape the class registry and the stored files rely on.
#pragma once

#include "platform/Types.h"

class CObject;

// One record per class; constant-initialised, so it is usable during the static
// initialisation of any module.
struct TARVIC_EXPORT CRuntimeClass
{
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;                  // 0xFFFF when the class is not serialisable
    CObject* (*m_pfnCreateObject)(); // null when the class cannot be created by name
    const CRuntimeClass* m_pBaseClass;

    // A new object of this class, owned by the caller; null when the class
    // cannot be created dynamically.
    CObject* CreateObject() const;
    // TRUE when this class is the base or derives from it.
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;

    // Classes made with IMPLEMENT_DYNCREATE or IMPLEMENT_SERIAL, found by their
    // exact name among every loaded module; null when none.
    static const CRuntimeClass* FromName(const char* lpszClassName);
    static CObject* CreateObject(const char* lpszClassName);
};

// Adds a class to the by-name table for the life of its module.
class TARVIC_EXPORT CClassInit
{
public:
    explicit CClassInit(const CRuntimeClass* pNewClass);
    ~CClassInit();
    CClassInit(const CClassInit&) = delete;
    CClassInit& operator=(const CClassInit&) = delete;

private:
    const CRuntimeClass* m_pClass;
};

class TARVIC_EXPORT CObject
{
public:
    virtual ~CObject() = default;
    virtual CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* pClass) const;
    BOOL IsSerializable() const;

    static const CRuntimeClass classCObject;
    static CRuntimeClass* GetThisClass() { return const_cast<CRuntimeClass*>(&classCObject); }

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(class_name) (const_cast<CRuntimeClass*>(&class_name::class##class_name))

#define DECLARE_DYNAMIC(class_name)                                                                   \
public:                                                                                               \
    static const CRuntimeClass class##class_name;                                                     \
    static CRuntimeClass* GetThisClass() { return RUNTIME_CLASS(class_name); }                        \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name)                                                                 \
    DECLARE_DYNAMIC(class_name)                                                                       \
    static CObject* CreateObject();

#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

#define TARVIC_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)                   \
    const CRuntimeClass class_name::class##class_name = {#class_name, static_cast<int>(sizeof(class_name)), \
        wSchema, pfnNew, &base_class_name::class##base_class_name};                                   \
    CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                                \
    TARVIC_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                              \
    CObject* class_name::CreateObject() { return new class_name; }                                    \
    TARVIC_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)      \
    static const CClassInit _init_##class_name(RUNTIME_CLASS(class_name));

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)                                        \
    CObject* class_name::CreateObject() { return new class_name; }                                    \
    TARVIC_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject)     \
    static const CClassInit _init_##class_name(RUNTIME_CLASS(class_name));
