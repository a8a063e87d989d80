// The shared base of the listing rules and the local slave's rule.
#include "user/UserRuleListing.h"

#include "common/PluginGlobals.h"

#include "vantor/AppResources.h"

#include "platform/File.h"
#include "platform/SaveTransaction.h"

#include <initializer_list>

// Registers dynamic creation of this base class. Its registration record pairs the runtime class
// with _ResourcesInit and an empty name, while the derived rules below give a rule name.
IMPLEMENT_DYNCREATE(CUserRuleLstTls, CBaseRuleListing)
CAppDynamic::ST_REGISTER_CLASS CUserRuleLstTls::m_stRegisterClass = {RUNTIME_CLASS(CUserRuleLstTls),
    &CUserRuleLstTls::_ResourcesInit, ""};
void CUserRuleLstTls::_ResourcesInit(CAppResources* p) { p->CreateProfile("CUserRuleLstTls"); }

// Copies each key into a new array in the given order; an empty list gives an empty array. Callers
// keep the result in a function-local static, so each key list is built only on the first call.
CStringArray CUserRuleLstTls::KeyList(std::initializer_list<const char*> keys)
{
    CStringArray arr;
    for (const char* psz : keys)
        arr.Add(psz);
    return arr;
}

IMPLEMENT_DYNCREATE(CUserRuleEIPSlaveLst, CUserRuleLstTls)
CAppDynamic::ST_REGISTER_CLASS CUserRuleEIPSlaveLst::m_stRegisterClass = {RUNTIME_CLASS(CUserRuleEIPSlaveLst),
    &CUserRuleEIPSlaveLst::_ResourcesInit, "Rule EIP Slave Lst"};
void CUserRuleEIPSlaveLst::_ResourcesInit(CAppResources* p) { p->CreateProfile("CUserRuleEIPSlaveLst"); }

BOOL RegisterListingRuleClasses()
{
    // The lambda runs once, on the first call; later calls return the stored result without
    // registering anything again. The writer classes are registered first. The call comes before
    // "&& bOk", so all four records are still registered after an earlier failure, and the result
    // is TRUE only if every step succeeded.
    static const BOOL s_bRegistered = [] {
        BOOL bOk = RegisterListingWriterClasses();
        for (CAppDynamic::ST_REGISTER_CLASS* p :
            {&CUserRuleLstTls::m_stRegisterClass, &CUserRuleMasterLst::m_stRegisterClass,
                &CUserRuleEIPSlaveLst::m_stRegisterClass, &CUserRuleEtherNetIPLst::m_stRegisterClass})
            bOk = CAppDynamic::SetRegisterClassAtLoad(p) && bOk;
        return bOk;
    }();
    return s_bRegistered;
}

CString GetExpertConnectionFilePath()
{
    // The file sits in the configuration folder and is named after the card and channel; for
    // example, card 2 and channel 1 give "EIP Connection board2 channel1.lst".
    return GetConfigPath() + CheckedFormat("EIP Connection board%d channel%d.lst", GetCardNumber(), GetChannelNumber());
}

namespace {

// The expert file of the listing being written (the listing runs on one thread).
struct ST_EXPERT_FILE {
    // Set only by BeginExpertConnectionFile; while it is false, PutExpertConnectionFile leaves the
    // file on disk untouched.
    bool bBegun = false;
    bool bAdded = false; // a device added to it (its header may be empty)
    CString strText;
};

// A function-local static: the begin, add and put functions below share this one instance.
ST_EXPERT_FILE& ExpertFile()
{
    static ST_EXPERT_FILE s_file;
    return s_file;
}

} // namespace

void BeginExpertConnectionFile()
{
    // Discards any text left from an earlier listing that was never put.
    ExpertFile() = ST_EXPERT_FILE{true, false, CString()};
}

void AddToExpertConnectionFile(const CString& strText)
{
    // Set even when the added text is empty, so the file is then written, possibly with no bytes,
    // rather than removed.
    ExpertFile().bAdded = true;
    ExpertFile().strText += strText;
}

BOOL PutExpertConnectionFile()
{
    // Copies the state and then resets it, so every return below leaves the shared state cleared
    // and the next listing starts from nothing.
    ST_EXPERT_FILE file = ExpertFile();
    ExpertFile() = ST_EXPERT_FILE{};
    if (!file.bBegun)
        return TRUE;
    const CString strPath = GetExpertConnectionFilePath();
    // Replaced or removed as one file of the save: a crash leaves the old file or the new one.
    if (!file.bAdded)
        return tarvic::RemoveFileInPlace(strPath.str()) ? TRUE : FALSE;
    // modeCreate empties an existing file before the new text is written.
    CFile out;
    if (!out.Open(strPath, CFile::modeCreate | CFile::modeWrite | CFile::modeAtomic))
        return FALSE;
    try {
        // Empty text skips the write and leaves a zero-length file.
        if (!file.strText.IsEmpty())
            out.Write(file.strText.GetString(), static_cast<UINT>(file.strText.GetLength()));
        // Close is inside the try block, so a failure while closing also ends in Abort and FALSE.
        out.Close();
    } catch (const CFileException&) {
        out.Abort();
        return FALSE;
    }
    return TRUE;
}

CUserRuleLstTls::~CUserRuleLstTls() = default;

void CUserRuleLstTls::WriteGeneral(CAppParamGroup* pNode, CBaseLstFile* pFile)
{
    // These keys, in this order, are handed to WriteParamSection for the "General" section.
    static CStringArray s_keys = KeyList({"KESTRANE NUMBER", "EQUIPMENT STATE", "TOPIC NAME", "COMMENT"});
    pFile->WriteParamSection(pNode, "General", s_keys, "=");
}

CUserRuleEIPSlaveLst::~CUserRuleEIPSlaveLst() = default;

void CUserRuleEIPSlaveLst::WriteListing(CAppParamGroup* pNode, CBaseLstFile* pFile)
{
    static CStringArray s_keys =
        KeyList({"KESTRANE NUMBER", "EQUIPMENT STATE", "TOPIC NAME", "COMMENT", "GEN_CONN_ID"});
    // The node's name line comes before its General section.
    pFile->WriteLine(pNode->GetName(nullptr), TRUE);
    pFile->WriteParamSection(pNode, "General", s_keys, "=");
    // Assemblies are visited from ASSY_2 down to ASSY_0. A missing key, or a child that is not a
    // group, is skipped.
    for (const char* pszKey : {"ASSY_2", "ASSY_1", "ASSY_0"}) {
        CAppParam* pChild = pNode->_GetAt(pszKey);
        if (pChild != nullptr && pChild->GetGroup() != nullptr)
            WriteAssembly(pChild->GetGroup(), pFile);
    }
}

void CUserRuleEIPSlaveLst::WriteAssembly(CAppParamGroup* pAssembly, CBaseLstFile* pFile)
{
    static CStringArray s_keys = KeyList({"LINK_IO_ASSY_TYPE", "LINK_IO_ASSY_INSTANCE", "LINK_IO_ASSY_SIZE"});
    pFile->WriteParamSection(pAssembly, "Assembly", s_keys, "=");
}
