/*
 * Builds a set of configuration block files from a parameter tree. Build checks its inputs and
 * lets WalkAndWrite resolve one rule per node through GetRule. Rules are cached in m_rules by
 * class name, so nodes naming the same class share one instance. Each new rule is attached through
 * Attach to a block file kept in m_files under its complete name. The walk writes the channel's
 * own groups first, then the enabled devices in number order, and then finishes every rule. Build
 * then creates, writes and commits the files in three separate passes, and both lists are emptied
 * on every exit, so each build starts with no rules or files.
 */
#include "common/BaseCnfFile.h"

#include "common/PluginGlobals.h"

#include "blockfile/AuBf.h"
#include "vantor/AppResources.h"

#include <memory>

namespace {

// A group holding this value is a device: the first pass of WalkAndWrite skips it, and it is
// written in the numbered second pass instead.
const char kKestraneNumber[] = "KESTRANE NUMBER";

} // namespace

CBaseCnfFile::CBaseCnfFile() = default;

CBaseCnfFile::~CBaseCnfFile()
{
    // Releases whatever files and rules the lists still hold when the object goes without a Build
    // having run to its end.
    CleanUp();
}

// Returns FALSE when any file cannot be created and TRUE once every file is committed; a thrown
// exception reaches the caller after the cleanup. A failed Create returns before any file is
// written or committed.
BOOL CBaseCnfFile::Build(CAppParamGroup* pRoot, CAppResources* pResources)
{
    try {
        if (pRoot == nullptr || pResources == nullptr)
            APP_THROW("Bad pointer");
        // Fills m_rules and m_files as a side effect; the loops below only see files that some
        // rule's Attach created.
        WalkAndWrite(pRoot, pResources);

        for (POSITION pos = m_files.GetHeadPosition(); pos != nullptr;) {
            if (!m_files.GetNext(pos)->Create()) {
                // Drops the files already created, which have not been committed at this point.
                CleanUp();
                return FALSE;
            }
        }
        for (POSITION pos = m_files.GetHeadPosition(); pos != nullptr;)
            m_files.GetNext(pos)->Write();
        // Only now do the new files replace the old ones.
        for (POSITION pos = m_files.GetHeadPosition(); pos != nullptr;)
            m_files.GetNext(pos)->Commit();
        // Runs only after every file has been committed.
        NotifyConfigFileBuilt();
    } catch (...) {
        CleanUp();
        // Rethrows the original exception, so the caller sees the failure and not a FALSE result.
        throw;
    }
    // The rules and files live for one build only; the next Build starts from empty lists.
    CleanUp();
    return TRUE;
}

void CBaseCnfFile::WalkAndWrite(CAppParamGroup* pRoot, CAppResources* pResources)
{
    // Cleared first: the root's rule, made by the GetRule below, is attached while this is still
    // null, and each rule made later gets the root's rule as its root rule.
    m_pRootRule = nullptr;
    m_pRootRule = GetRule(pRoot, pResources);
    // Unlike a child node, a root whose profile names no rule is an error.
    if (m_pRootRule == nullptr)
        APP_THROW("Bad pointer");

    // The channel's own groups, in tree order; devices wait for the second pass.
    POSITION pos = pRoot->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pChild = pRoot->GetNextPtr(pos);
        if (pChild == nullptr)
            APP_THROW("Bad pointer");
        CAppParamGroup* pGroup = pChild->GetGroup();
        if (pGroup == nullptr)
            APP_THROW("Bad pointer");
        if (pGroup->_GetAt(kKestraneNumber) != nullptr)
            continue;
        // A node whose profile has no SYS_CONFIG_FILE entry gets no rule and is not written.
        if (CBaseRuleCnf* pRule = GetRule(pGroup, pResources))
            pRule->WriteNode(pGroup);
    }

    // The devices by ascending number, switched-off ones left out.
    CPtrList devices;
    SortByKestraneNumber(devices, pRoot);
    for (POSITION posDevice = devices.GetHeadPosition(); posDevice != nullptr;) {
        auto* pDevice = static_cast<CAppParamGroup*>(devices.GetNext(posDevice));
        if (pDevice == nullptr)
            APP_THROW("Bad pointer");
        // Starts at 0, so the device is skipped unless GetValue stores a nonzero state.
        DWORD dwState = 0;
        pDevice->GetValue("EQUIPMENT STATE", dwState);
        if (dwState == 0)
            continue;
        if (CBaseRuleCnf* pRule = GetRule(pDevice, pResources))
            pRule->WriteNode(pDevice);
    }

    // Finish runs once per distinct rule, in m_rules order, after every node has been written.
    for (POSITION posRule = m_rules.GetHeadPosition(); posRule != nullptr;) {
        CBaseRuleCnf* pRule = m_rules.GetNext(posRule);
        if (pRule->GetCnfFile() == nullptr)
            APP_THROW("Bad pointer");
        pRule->Finish();
    }
}

// Maps the node's profile to its SYS_CONFIG_FILE entry, and the entry's name to a class through
// the "Rule " alias. It returns the cached rule of that class or creates, registers and attaches a
// new one. It returns nullptr only when the profile has no such entry.
CBaseRuleCnf* CBaseCnfFile::GetRule(CAppParamGroup* pNode, CAppResources* pResources)
{
    if (pNode == nullptr || pResources == nullptr)
        APP_THROW("Bad pointer");
    CAppParamGroup* pProfile = pResources->FindProfile(pNode);
    if (pProfile == nullptr)
        APP_THROW("Bad pointer");
    CAppParam* pEntry = nullptr;
    if (!pResources->LookupWithDefault(pProfile, "SYS_CONFIG_FILE", pEntry))
        return nullptr;

    const CString strEntryName = pEntry->GetName(nullptr);
    CString strClass = CAppDynamic::GetClassByAlias(strEntryName, "Rule ");
    if (strClass.IsEmpty())
        APP_THROW("Rule error on name:%s", strEntryName);
    // The first node of a class decides the rule's profile; later nodes of the same class reuse
    // that rule as it is.
    if (CBaseRuleCnf* pRule = m_rules.Find(strClass))
        return pRule;

    CBaseRuleCnf* pNew = nullptr;
    if (!CAppDynamic::GetRegisterClass(pNew, strClass))
        APP_THROW("Rule error on name:%s, no configuration-file rule of class %s", strEntryName, strClass);
    // Deletes the new rule if SetProfile, SetResources or Add throws; it is released once m_rules
    // holds it.
    std::unique_ptr<CBaseRuleCnf> pHold(pNew);
    pNew->SetProfile(pEntry);
    pNew->SetResources(pResources);
    if (m_rules.Add(strClass, pNew) == nullptr)
        APP_THROW("Bad pointer");
    pHold.release();
    // Attach comes after the rule is in m_rules, so the rule is still held there for CleanUp if
    // Attach throws.
    Attach(pNew);
    return pNew;
}

// Rules whose file name resolves to the same complete name share one block file. Only the rule
// that creates the file calls DeclareFiles.
void CBaseCnfFile::Attach(CBaseRuleCnf* pRule)
{
    const CString strName = pRule->GetFileName();
    // With FALSE this is a lookup only.
    if (CCnfBlockFile* pFile = FindOrCreateBlockFile(strName, FALSE)) {
        // Another rule made this file and declared its blocks.
        pRule->SetCnfFile(pFile);
        pRule->SetRootRule(m_pRootRule);
        return;
    }
    CCnfBlockFile* pFile = FindOrCreateBlockFile(strName, TRUE);
    if (pFile == nullptr)
        APP_THROW("Bad pointer");
    pRule->SetCnfFile(pFile);
    pRule->SetRootRule(m_pRootRule);
    if (pRule->GetCnfFile() == nullptr)
        APP_THROW("Bad pointer");
    pRule->DeclareFiles();
}

// AuBfFileNameSet combines the name with the card and channel numbers into the complete name,
// which is the key in m_files. It returns the existing file, nullptr when absent and bCreate is
// FALSE, or a new file.
CCnfBlockFile* CBaseCnfFile::FindOrCreateBlockFile(CString strName, BOOL bCreate)
{
    char szName[AUBF_NAME_SIZE] = {};
    DWORD dwStatus = 0;
    // The card and channel numbers are cast to WORD, so only their low 16 bits reach the name.
    if (!AuBfFileNameSet(strName, static_cast<WORD>(GetCardNumber()), static_cast<WORD>(GetChannelNumber()), szName,
            &dwStatus))
        APP_THROW("Error");
    CString strComplete(szName);
    if (CCnfBlockFile* pFile = m_files.Find(strComplete))
        return pFile;
    if (!bCreate)
        return nullptr;
    auto pFile = std::make_unique<CCnfBlockFile>(this);
    pFile->SetName(szName);
    if (m_files.Add(strComplete, pFile.get()) == nullptr)
        APP_THROW("Bad pointer");
    // Released only after Add succeeded, so a failed Add leaves the unique_ptr to delete the file.
    return pFile.release();
}

void CBaseCnfFile::CleanUp()
{
    // Files first: they close (and drop what was not committed) before the
    // rules that own their records go.
    m_files.RemoveAll(TRUE);
    m_rules.RemoveAll(TRUE);
    // The root rule was one of the rules just removed.
    m_pRootRule = nullptr;
}
