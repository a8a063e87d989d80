/*
 * Reads or writes a record one field at a time. Each _Do overload tags the value with a type code
 * through SetType and asks GetField whether the field takes part. It then moves the data with
 * Serialize and ends with Validate. IsModeLoad picks the direction; here it answers FALSE, so the
 * base acts as a writer and GetField throws if the mode ever reports loading. Scalars travel at
 * index 0, while arrays, string lists and parameter groups pass one index per element, with
 * GetCount giving their size on load. Loading a parameter group also decides who owns each child
 * that is read.
 */
#include "vantor/AppRecord.h"

#include "vantor/AppException.h"
#include "vantor/AppParam.h"

#include "TypeCodes.h"

using namespace TypeCodes;

CAppRecord::~CAppRecord() = default;

// The base answers FALSE, so the load branches below run only where this answer differs.
BOOL CAppRecord::IsModeLoad()
{
    return FALSE;
}

// EN_ADD_KEY makes a group load empty the group before children are added; see the CAppParamGroup
// overload.
CAppParamGroup::EN_ADD_MODE CAppRecord::GetAddMode()
{
    return CAppParamGroup::EN_ADD_KEY;
}

// Gate for every _Do overload: FALSE skips the field entirely, with no Serialize and no Validate.
// The base refuses the load direction by throwing.
BOOL CAppRecord::GetField()
{
    if (IsModeLoad())
        throw CAppException(__FILE__, __LINE__, "Error");
    return TRUE;
}

// Element count on load. A zero here would empty an array on load and clear a variant.
UINT CAppRecord::GetCount()
{
    return 0;
}

void CAppRecord::Validate()
{
}

// The type code is set before GetField so the gate sees it, and Validate runs only after a
// Serialize has happened.
template <class T>
void CAppRecord::_DoScalar(T& value, UINT nType)
{
    SetType(nType);
    if (!GetField())
        return;
    Serialize(&value, 0);
    Validate();
}

// Each overload maps a C++ type to its type code, e.g. an int travels as kVtI4 at index 0.
void CAppRecord::_Do(signed char& value) { _DoScalar(value, kVtI1); }
void CAppRecord::_Do(unsigned char& value) { _DoScalar(value, kVtUI1); }
void CAppRecord::_Do(short& value) { _DoScalar(value, kVtI2); }
void CAppRecord::_Do(unsigned short& value) { _DoScalar(value, kVtUI2); }
void CAppRecord::_Do(int& value) { _DoScalar(value, kVtI4); }
void CAppRecord::_Do(unsigned int& value) { _DoScalar(value, kVtUI4); }
void CAppRecord::_Do(std::int64_t& value) { _DoScalar(value, kVtI8); }
void CAppRecord::_Do(std::uint64_t& value) { _DoScalar(value, kVtUI8); }
void CAppRecord::_Do(CString& value) { _DoScalar(value, kCodeString); }
void CAppRecord::_Do(CAppTools::Flags& flags) { _DoScalar(flags, kCodeFlags); }
void CAppRecord::_Do(CAppTools::Type& type) { _DoScalar(type, kCodeType); }

// On load, a variant with no stored elements is cleared instead of serialized, so it does not keep
// its old content.
void CAppRecord::_Do(CAppVariant& value)
{
    SetType(kVtVariant);
    if (!GetField())
        return;
    if (IsModeLoad() && GetCount() == 0) {
        value.Clear();
        return;
    }
    Serialize(&value, 0);
    Validate();
}

// On load the array is resized to GetCount before the loop, so every index visited exists; on
// store the array's own size drives the loop. E.g. a count of 3 gives SetSize(3), then Serialize
// at 0, 1 and 2.
template <class ARRAY>
void CAppRecord::_DoArray(ARRAY& array, UINT nType)
{
    SetType(nType);
    if (!GetField())
        return;
    if (IsModeLoad())
        array.SetSize(GetCount());
    for (INT_PTR i = 0; i < array.GetSize(); ++i)
        Serialize(&array[i], static_cast<UINT>(i));
    Validate();
}

void CAppRecord::_Do(CByteArray& array) { _DoArray(array, kVtArray | kVtUI1); }
void CAppRecord::_Do(CDWordArray& array) { _DoArray(array, kVtArray | kVtUI4); }
void CAppRecord::_Do(CStringArray& array) { _DoArray(array, kVtArray | kCodeString); }

// Lists have no index access, so the index is counted alongside. On load the list is emptied and
// rebuilt in stored order. On store each item is copied out before it is written, so Serialize
// works on the copy, not on the list item.
void CAppRecord::_Do(CStringList& list)
{
    SetType(kVtArray | kCodeString);
    if (!GetField())
        return;
    if (IsModeLoad()) {
        list.RemoveAll();
        const UINT nCount = GetCount();
        for (UINT i = 0; i < nCount; ++i) {
            CString str;
            Serialize(&str, i);
            list.AddTail(str);
        }
    } else {
        UINT nIndex = 0;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
            CString str = list.GetNext(pos);
            Serialize(&str, nIndex++);
        }
    }
    Validate();
}

// On load the add mode sets the policy: key and auto-index modes empty the group first,
// add-if-absent keeps what the group holds, and any other mode throws before anything is read.
void CAppRecord::_Do(CAppParamGroup& group)
{
    SetType(kVtArray | kCodeParam);
    if (!GetField())
        return;
    if (IsModeLoad()) {
        const CAppParamGroup::EN_ADD_MODE nMode = GetAddMode();
        if (nMode == CAppParamGroup::EN_ADD_KEY || nMode == CAppParamGroup::EN_ADD_AUTO_INDEX)
            group.RemoveAll();
        else if (nMode != CAppParamGroup::EN_ADD_IF_ABSENT)
            throw CAppException(__FILE__, __LINE__, "Invalid Data");

        const UINT nCount = GetCount();
        for (UINT i = 0; i < nCount; ++i) {
            // Serialize may have built a child before it throws; nobody owns that child yet, so it
            // is deleted before the exception goes on.
            CAppParam* pChild = nullptr;
            try {
                Serialize(&pChild, i);
            } catch (...) {
                delete pChild;
                throw;
            }
            // A null slot adds nothing and the loop moves on.
            if (pChild == nullptr)
                continue;
            // A stored key is a key, never a route into another group.
            CString strKey = pChild->GetKey();
            if (strKey.Find('\\') >= 0) {
                // A child the group already holds is left to the group, so it is not freed twice.
                if (!group.Holds(pChild))
                    delete pChild;
                throw CAppException(__FILE__, __LINE__, "Invalid Data");
            }
            // The same mode chosen above is handed to the group, so the group applies that add
            // policy to each child.
            const CAppParam* pStored = group._SetAt(strKey, pChild, nMode);
            // A child the group refused (a key it already holds, an empty key)
            // would otherwise be owned by nobody. A plain add hands back the
            // child only when the group took it, which spares a search by key;
            // an add-if-absent hands it back either way.
            const bool bHeld = nMode == CAppParamGroup::EN_ADD_IF_ABSENT ? group.Holds(pChild) == TRUE : pStored == pChild;
            if (!bHeld)
                delete pChild;
        }
    } else {
        // Children are written in the group's iteration order, indexed 0, 1, 2 and so on.
        UINT nIndex = 0;
        for (POSITION pos = group.GetStartPosition(); pos != nullptr;) {
            CAppParam* pChild = group.GetNextPtr(pos);
            Serialize(&pChild, nIndex++);
        }
    }
    Validate();
}
