/*
 * Base for rules that write configuration block files. WriteNode drives the output: WriteRecords
 * appends a node's records to the current CCnfBlockFile. When repeating that growth would pass
 * SPLIT_SIZE, the next node goes to a new file whose name has the character after the dot raised
 * by one, and DeclareFiles runs on that file. Here DeclareFiles and WriteRecords throw, so a
 * derived rule has to provide both.
 */
#include "common/BaseRuleCnf.h"

#include "common/BaseCnfFile.h"
#include "common/CnfBlockFile.h"
#include "common/PluginGlobals.h"

#include "blockfile/AuBf.h"
#include "vantor/AppResources.h"

IMPLEMENT_DYNCREATE(CBaseRuleCnf, CAppRule)

// Registered with an empty title: a base, never created by name.
CAppDynamic::ST_REGISTER_CLASS CBaseRuleCnf::m_stRegisterClass = {RUNTIME_CLASS(CBaseRuleCnf),
    &CBaseRuleCnf::_ResourcesInit, ""};

// This registers the base rule at load, so that _ResourcesInit creates its "CBaseRuleCnf" profile.
BOOL RegisterCnfWriterClasses()
{
    return CAppDynamic::SetRegisterClassAtLoad(&CBaseRuleCnf::m_stRegisterClass);
}

void CBaseRuleCnf::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CBaseRuleCnf");
}

CBaseRuleCnf::CBaseRuleCnf() = default;

CBaseRuleCnf::~CBaseRuleCnf() = default;

void CBaseRuleCnf::SetCnfFile(CCnfBlockFile* pFile)
{
    m_pCnfFile = pFile;
}

void CBaseRuleCnf::DeclareFiles()
{
    APP_THROW("Base class call not allowed");
}

void CBaseRuleCnf::WriteRecords(CAppParamGroup* /*pNode*/)
{
    APP_THROW("Base class call not allowed");
}

void CBaseRuleCnf::Finish() {}

// The raw name is the stored pattern. Otherwise AuBfFileNameSet expands it with the card and
// channel numbers, and a failure there throws.
CString CBaseRuleCnf::GetFileName(BOOL bRaw) const
{
    if (bRaw)
        return m_strFileName;
    char szName[AUBF_NAME_SIZE] = {};
    GetFileName(szName);
    return CString(szName);
}

void CBaseRuleCnf::GetFileName(char* pszName) const
{
    DWORD dwStatus = 0;
    if (!AuBfFileNameSet(m_strFileName, static_cast<WORD>(GetCardNumber()), static_cast<WORD>(GetChannelNumber()),
            pszName, &dwStatus))
        APP_THROW("Error");
}

void CBaseRuleCnf::WriteNode(CAppParamGroup* pNode)
{
    if (pNode == nullptr || m_pCnfFile == nullptr)
        APP_THROW("Bad pointer");
    // The split is decided after one node and applied before the next, so a node's records never
    // cross two files. For example, "a.1" continues as "a.2".
    if (m_bNextFile) {
        m_bNextFile = FALSE;
        // The sequence character, first after the '.', names the next file.
        const int nDot = m_strFileName.Find('.');
        if (nDot < 0 || nDot + 1 >= m_strFileName.GetLength())
            APP_THROW("Error");
        m_strFileName.SetAt(nDot + 1, static_cast<char>(m_strFileName[nDot + 1] + 1));
        CCnfBlockFile* pNext = m_pCnfFile->GetOwner()->FindOrCreateBlockFile(m_strFileName, TRUE);
        if (pNext == nullptr)
            APP_THROW("Bad pointer");
        SetCnfFile(pNext);
        DeclareFiles();
    }
    const UINT nBefore = m_pCnfFile->GetSize();
    WriteRecords(pNode);
    const UINT nAfter = m_pCnfFile->GetSize();
    // The split predicts from the last node: a file that grew from 600 to 700 gives 100 + 700 =
    // 800. Against a limit of 1000 it stays, while a growth from 600 to 850 gives 1100 and the
    // next node starts a new file.
    if ((nAfter - nBefore) + nAfter > SPLIT_SIZE)
        m_bNextFile = TRUE;
}

BOOL CBaseRuleCnf::FindKey(CAppParamGroup* pNode, const CString& strKey, BOOL bMandatory)
{
    if (pNode == nullptr)
        APP_THROW("Bad pointer");
    if (pNode->_GetAt(strKey) != nullptr)
        return TRUE;
    if (bMandatory)
        APP_THROW("Error cnf file on key :%s", strKey);
    return FALSE;
}

// An absent key returns 0, or throws when the key is mandatory. An array longer than the field
// throws. The first up to four bytes of the field are zeroed past the copied data: with capacity
// 16 and 2 bytes, bytes 2 and 3 are zeroed and the rest is left as it was.
UINT CBaseRuleCnf::ReadCnfArray(BYTE* pField, UINT nCapacity, CAppParamGroup* pNode, const CString& strKey,
    BOOL bMandatory)
{
    CAppParamArray* pArray = nullptr;
    if (!FindKey(pNode, strKey, bMandatory) || !pNode->GetAt(strKey, pArray))
        return 0;
    const UINT nSize = static_cast<UINT>(pArray->GetSize());
    if (nSize > nCapacity)
        APP_THROW("Error cnf file on key :%s holds %u bytes, its field %u", strKey, nSize, nCapacity);
    if (nSize != 0)
        std::memcpy(pField, pArray->GetData(), nSize);
    const UINT nZeroFill = std::min<UINT>(4, nCapacity);
    if (nSize < nZeroFill)
        std::memset(pField + nSize, 0, nZeroFill - nSize);
    return nSize;
}
