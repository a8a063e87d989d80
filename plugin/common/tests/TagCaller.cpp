// A second shared object that calls the item database by raw slot number,
// as a plug-in built elsewhere would bind to it.
#include "common/PluginInterface.h"

namespace {

template <typename F>
F Slot(CInterfaceTagConsole* pTags, int nSlot)
{
    // Reads the first pointer-sized word of the object as the address of its function table, then
    // takes entry nSlot cast to F. It needs the table pointer at offset 0 and the slots in
    // declaration order.
    void** pTable = *reinterpret_cast<void***>(pTags);
    return reinterpret_cast<F>(pTable[nSlot]);
}

} // namespace

// Calls slots 0 to 12 in order, passing the object first where the this pointer would go. The
// recorder logs the index of each slot reached, so the test expects the record 0, 1, ..., 12.
extern "C" __attribute__((visibility("default"))) void TagCallerCallAll(CInterfaceTagConsole* p)
{
    // The argument values are never checked. Each call uses the argument types of its member, in
    // the same order as TagCallerCallByName.
    CString str("x");
    CTagItem item{};
    Slot<void (*)(CInterfaceTagConsole*, TAG_EQUIP_HANDLE, int, int, int, int)>(p, 0)(p, 1, 1, -1, 1, 0);
    Slot<void (*)(CInterfaceTagConsole*, const char*, int, const char*, int, int)>(p, 1)(p, "n", 0, "k", 8, 8);
    Slot<void (*)(CInterfaceTagConsole*)>(p, 2)(p);
    Slot<int (*)(CInterfaceTagConsole*, CTagItem*, const char*)>(p, 3)(p, &item, nullptr);
    Slot<void (*)(CInterfaceTagConsole*, const char*, int)>(p, 4)(p, "R", 0);
    Slot<BOOL (*)(CInterfaceTagConsole*, TAG_EQUIP_HANDLE, CString&)>(p, 5)(p, 1, str);
    Slot<BOOL (*)(CInterfaceTagConsole*, TAG_EQUIP_HANDLE, CString&)>(p, 6)(p, 1, str);
    Slot<void (*)(CInterfaceTagConsole*, CString&, int)>(p, 7)(p, str, 1);
    Slot<BOOL (*)(CInterfaceTagConsole*, TAG_EQUIP_HANDLE, CString&)>(p, 8)(p, 1, str);
    Slot<BOOL (*)(CInterfaceTagConsole*, CString&)>(p, 9)(p, str);
    Slot<WORD (*)(CInterfaceTagConsole*, int, int, int)>(p, 10)(p, 0, 0, 1);
    Slot<BOOL (*)(CInterfaceTagConsole*, TAG_EQUIP_HANDLE, const char*, CString&)>(p, 11)(p, 1, "k", str);
    Slot<void (*)(CInterfaceTagConsole*)>(p, 12)(p);
}

// The same through the class, as the plug-in's own code does.
extern "C" __attribute__((visibility("default"))) void TagCallerCallByName(CInterfaceTagConsole* p)
{
    CString str("x");
    CTagItem item{};
    // The same thirteen members are called by name, in the slot order of TagCallerCallAll, so both
    // paths must leave an identical record.
    p->ModuleBegin(1, 1, -1, 1, 0);
    p->AddTopic("n", 0, "k", 8, 8);
    p->ModuleEnd();
    p->InsertItem(&item, nullptr);
    p->SetTagNameRoot("R", 0);
    p->SetEquipmentName(1, str);
    p->GetEquipmentName(1, str);
    p->GetDefaultEquipmentName(str, 1);
    p->CheckEquipmentName(1, str);
    p->CheckItemName(str);
    p->GetAppType(0, 0, 1);
    p->GetTagNameRoot(1, "k", str);
    p->RemoveAllItems();
}
