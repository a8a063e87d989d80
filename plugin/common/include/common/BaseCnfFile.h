// CBaseCnfFile: the block-file writer. Build walks a channel's configuration
// tree, lets the rule that each node's class profile names ("SYS_CONFIG_FILE")
// write the node's records, and then makes every block file the rules declared.
//
// The files of one build replace those of the previous build together: each is
// made under a temporary name and put in place only once all are written. A
// build that throws or returns 0 leaves the previous files and no temporary file.
#pragma once

#include "common/BaseRuleCnf.h"
#include "common/CnfBlockFile.h"
#include "common/KeyedList.h"

class CAppResources;

class CBaseCnfFile
{
public:
    CBaseCnfFile();
    // Destroys the rules still listed, no block file.
    virtual ~CBaseCnfFile();
    CBaseCnfFile(const CBaseCnfFile&) = delete;
    CBaseCnfFile& operator=(const CBaseCnfFile&) = delete;

    // 1 when every block file was made and written; 0 when one came out too big
    // (the message was shown). Any other failure throws CAppException, after the
    // rules and files of the build are gone.
    BOOL Build(CAppParamGroup* pRoot, CAppResources* pResources);

    // The node's rule, created and attached on first use; null when the node's
    // profile names none.
    CBaseRuleCnf* GetRule(CAppParamGroup* pNode, CAppResources* pResources);
    // The block file of the name completed with the board and channel digits;
    // when there is none, a new empty one (bCreate) or null.
    CCnfBlockFile* FindOrCreateBlockFile(CString strName, BOOL bCreate);

    CBaseRuleCnf* GetRootRule() const { return m_pRootRule; }

private:
    void Attach(CBaseRuleCnf* pRule);
    void WalkAndWrite(CAppParamGroup* pRoot, CAppResources* pResources);
    void CleanUp();

    CKeyedList<CCnfBlockFile> m_files{FALSE};
    CKeyedList<CBaseRuleCnf> m_rules{TRUE};
    CBaseRuleCnf* m_pRootRule = nullptr;
};
