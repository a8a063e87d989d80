// Run-time classes of the window layer's classes that the library's controls
// derive from, so that a control is a CObject whose class the registry and
// the links' checked look-ups know; and the window-system image list built
// from the library's icon records.
#pragma once

#include "vantor/AppImageList.h"

#include "platform/Object.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Wnd.h"

struct TARVIC_EXPORT CAppWndClasses
{
    static const CRuntimeClass classCWnd;
    static const CRuntimeClass classCButton;
    static const CRuntimeClass classCEdit;
    static const CRuntimeClass classCComboBox;
    static const CRuntimeClass classCStatic;
    static const CRuntimeClass classCListCtrl;
    static const CRuntimeClass classCTreeCtrl;
    static const CRuntimeClass classCSliderCtrl;
};

// A control class whose base is a window-layer class: base_record is one of
// the records above, or RUNTIME_CLASS of a library control.
#define IMPLEMENT_CTRL_DYNCREATE(class_name, base_record)                                             \
    CObject* class_name::CreateObject() { return new class_name; }                                    \
    const CRuntimeClass class_name::class##class_name = {#class_name, static_cast<int>(sizeof(class_name)), \
        0xFFFF, class_name::CreateObject, &(base_record)};                                            \
    CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }          \
    static const CClassInit _init_##class_name(RUNTIME_CLASS(class_name));

#define IMPLEMENT_CTRL_DYNAMIC(class_name, base_record)                                               \
    const CRuntimeClass class_name::class##class_name = {#class_name, static_cast<int>(sizeof(class_name)), \
        0xFFFF, nullptr, &(base_record)};                                                             \
    CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

// The control object attached to a window when it is of class T; null otherwise.
template <class T>
T* AppCtrlFromWnd(CWnd* pWnd)
{
    auto* pObject = dynamic_cast<CObject*>(pWnd);
    if (pObject == nullptr || !pObject->IsKindOf(T::GetThisClass()))
        return nullptr;
    return dynamic_cast<T*>(pObject);
}

// Fills a window-system image list with the icons of the records: resource
// icons through the program's resources, file icons from their files; an
// icon that cannot be read keeps its place as an empty image. FALSE when
// the list cannot be created.
TARVIC_EXPORT BOOL AppBuildImageList(const CAppImageList& source, CImageList& target);
