/*
 * The base parameter holds a key, name, help text, flags, alias and parent group. Virtual hooks
 * default to a "not supported" trace or an empty result. Name, formatted value and unit first look
 * for a profile text (SYS_NAME, SYS_DATA, SYS_UNIT) and then fall back to stored or class-specific
 * values. Keys and paths are built by walking up the parent groups. Check runs the class rule and
 * then recurses into member groups. IsDataSerializable gates the bit-wise serialisation.
 */
#include "vantor/AppParam.h"

#include "vantor/AppDataRecord.h"
#include "vantor/AppDebug.h"
#include "vantor/AppException.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppRecord.h"
#include "ParamSupport.h"

IMPLEMENT_DYNCREATE(CAppParam, CObject)

IMPLEMENT_REGISTER_CLASS(CAppParam, "")

CAppParam::CAppParam() = default;

CAppParam::~CAppParam() = default;

void CAppParam::_ResourcesInit(CAppResources* pResources)
{
    ParamSupport::CreateEmptyProfile(pResources, "CAppParam");
}

// Null marks a parameter without members. Check and the tree views recurse only when it is
// non-null.
CAppParamGroup* CAppParam::GetGroup()
{
    return nullptr;
}

// The format must take two %s: the class name and then the key.
void CAppParam::TraceNotSupported(const char* pszFile, int nLine, const char* pszFormat)
{
    CAppDebug::Logger* pLogger = CAppDebug::GetLogger();
    pLogger->Info(pszFile, nLine);
    pLogger->Trace(pszFormat, static_cast<const char*>(GetClassNameA()), static_cast<const char*>(m_strKey));
}

// Passes 0 bits, so after the null-record check nothing is read, written or shifted.
void CAppParam::DataSerialize(CAppDataRecord* pRecord)
{
    IsDataSerializable(pRecord, 0);
}

void CAppParam::SetBitSize(UINT /*nBits*/)
{
    TraceNotSupported(__FILE__, __LINE__, "SetBitSize not supported for class : %s key: %s");
}

UINT CAppParam::GetBitSize()
{
    TraceNotSupported(__FILE__, __LINE__, "GetBitSize not supported for class : %s key: %s");
    return 0;
}

// The same calls serve reading and writing. The flags are wrapped and copied back, so a reading
// record updates m_dwFlags. The field order is Key, Name, Help, Flags, Alias.
void CAppParam::Serialize(CAppRecord* pRecord)
{
    if (pRecord == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    pRecord->Do("Key", m_strKey);
    pRecord->Do("Name", m_strName);
    pRecord->Do("Help", m_strHelp);
    CAppTools::Flags flags(m_dwFlags);
    pRecord->Do("Flags", flags);
    m_dwFlags = flags;
    pRecord->Do("Alias", m_strAlias);
}

// Throws unless the object's runtime class derives from CAppParam.
void CAppParam::_Check()
{
    if (CAppDynamic::GetPtrClass(RUNTIME_CLASS(CAppParam), this) == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
}

UINT CAppParam::ObjectSize()
{
    return static_cast<UINT>(GetRuntimeClass()->m_nObjectSize);
}

UINT CAppParam::ObjectCount()
{
    return 1;
}

CString CAppParam::GetClassNameA()
{
    return GetRuntimeClass()->m_lpszClassName;
}

// Gives an empty string when the runtime class has no base class.
CString CAppParam::GetBaseClassName()
{
    const CRuntimeClass* pBase = GetRuntimeClass()->m_pBaseClass;
    return pBase != nullptr ? CString(pBase->m_lpszClassName) : CString();
}

CString CAppParam::GetAlias()
{
    return m_strAlias;
}

void CAppParam::SetAlias(CString strAlias)
{
    m_strAlias = strAlias;
}

CAppVariant CAppParam::GetVariant(UINT /*nIndex*/)
{
    TraceNotSupported(__FILE__, __LINE__, "GetVariant not supported for class : %s key: %s");
    return CAppVariant();
}

CAppVariant CAppParam::GetVariant()
{
    TraceNotSupported(__FILE__, __LINE__, "GetVariant not supported for class : %s key: %s");
    return CAppVariant();
}

void CAppParam::SetVariant(CAppVariant /*vValue*/, UINT /*nIndex*/)
{
    TraceNotSupported(__FILE__, __LINE__, "SetVariant not supported for class : %s key: %s");
}

void CAppParam::SetVariant(CAppVariant /*vValue*/)
{
    TraceNotSupported(__FILE__, __LINE__, "SetVariant not supported for class : %s key: %s");
}

void CAppParam::GetData(CByteArray& /*arrData*/)
{
}

void CAppParam::SetData(CByteArray& /*arrData*/)
{
}

void CAppParam::LoadDefault(int /*nSave*/)
{
}

// A SYS_NAME profile text overrides the stored name. Null resources always give the stored name.
CString CAppParam::GetName(CAppResources* pResources)
{
    CString strName;
    if (pResources != nullptr && ParamSupport::LoadProfileText(pResources, this, "SYS_NAME", strName))
        return strName;
    return m_strName;
}

// Clear is applied before set, so a bit in both masks ends up set. For example, flags 0110 with
// clear 0010 and set 0001 give 0101.
void CAppParam::ModifyFlags(UINT nClear, UINT nSet)
{
    m_dwFlags = (m_dwFlags & ~nClear) | nSet;
}

// Prefixes every ancestor's key, the root included. Key X under B under root A gives "A\B\X".
CString CAppParam::GetFullKey()
{
    CString strKey = m_strKey;
    for (CAppParamGroup* pGroup = m_pParent; pGroup != nullptr; pGroup = pGroup->GetParent())
        strKey = pGroup->GetKey() + "\\" + strKey;
    return strKey;
}

// Builds the path without the root group's key and returns the root's GetGroup. For X under B
// under root A, the path is "B\X" and the result is A->GetGroup(). A parameter without a parent
// gives "\" and its own group.
CAppParamGroup* CAppParam::GetPath(CString& strPath)
{
    if (m_pParent == nullptr) {
        strPath = "\\";
        return GetGroup();
    }
    strPath = m_strKey;
    CAppParamGroup* pGroup = m_pParent;
    while (pGroup->GetParent() != nullptr) {
        strPath = pGroup->GetKey() + "\\" + strPath;
        pGroup = pGroup->GetParent();
    }
    return pGroup->GetGroup();
}

CString CAppParam::GetPath()
{
    CString strPath;
    GetPath(strPath);
    return strPath;
}

BOOL CAppParam::_GetFmtValue(CString& /*strText*/, CAppResources* /*pResources*/)
{
    return FALSE;
}

CString CAppParam::_GetUnit(CAppResources* /*pResources*/)
{
    return CString();
}

// Tries three sources in turn: the SYS_DATA profile text, the class's _GetFmtValue, and then the
// variant as text. In the base class that last step traces "not supported" and converts an empty
// variant.
CString CAppParam::GetFmtValue(CAppResources* pResources)
{
    CString strText;
    if (pResources != nullptr && ParamSupport::LoadProfileText(pResources, this, "SYS_DATA", strText))
        return strText;
    if (_GetFmtValue(strText, pResources))
        return strText;
    return static_cast<CString>(GetVariant());
}

CString CAppParam::GetUnit(CAppResources* pResources)
{
    CString strUnit;
    if (pResources != nullptr && ParamSupport::LoadProfileText(pResources, this, "SYS_UNIT", strUnit))
        return strUnit;
    return _GetUnit(pResources);
}

// EN_FLAG_NO_CHECK skips everything. The rule runs only with resources. EN_FLAG_RULE_ONLY stops
// after the rule, skipping the class check and the members. Each member is checked with the same
// resources and its own flags.
void CAppParam::Check(CAppResources* pResources)
{
    if (IsFlagsEnable(EN_FLAG_NO_CHECK))
        return;
    if (pResources != nullptr)
        ParamSupport::RunCheckRule(pResources, this);
    if (IsFlagsEnable(EN_FLAG_RULE_ONLY))
        return;
    _Check();
    if (CAppParamGroup* pGroup = GetGroup()) {
        for (POSITION pos = pGroup->GetStartPosition(); pos != nullptr;)
            pGroup->GetNextPtr(pos)->Check(pResources);
    }
}

// A null record throws. Zero bits give FALSE without a shift. EN_FLAG_NO_DATA skips the bits with
// Shift, so the fields after it stay aligned.
BOOL CAppParam::IsDataSerializable(CAppDataRecord* pRecord, UINT nBits)
{
    if (pRecord == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    if (nBits == 0)
        return FALSE;
    if (IsFlagsEnable(EN_FLAG_NO_DATA)) {
        pRecord->Shift(nBits);
        return FALSE;
    }
    return TRUE;
}

// The value goes through a variant, the record handles it, and it is written back, so one path
// serves reading and writing. The base GetBitSize returns 0, so for the base class this returns at
// once.
void CAppParam::DataSerializeVariant(CAppDataRecord* pRecord)
{
    const UINT nBits = GetBitSize();
    if (!IsDataSerializable(pRecord, nBits))
        return;
    CAppVariant v = GetVariant();
    pRecord->Do(v, nBits, IsFlagsEnable(EN_FLAG_SWAP));
    SetVariant(v);
}
