// CBaseRuleListing: the base of every listing rule. A class profile names the
// rule of a node under "SYS_LISTING"; the listing writer (CBaseLstFile) creates
// it and lets it write the node's part of the channel listing.
#pragma once

#include "vantor/AppParamGroup.h"
#include "vantor/AppRuleInterface.h"

class CBaseLstFile;

class CBaseRuleListing : public CAppRule
{
    DECLARE_DYNCREATE(CBaseRuleListing)

public:
    CBaseRuleListing();
    ~CBaseRuleListing() override;

    // The node's part of the listing; the base writes nothing.
    virtual void WriteListing(CAppParamGroup* pNode, CBaseLstFile* pFile);
    // TRUE when the node's "EQUIPMENT STATE" is 1; a null node throws "Bad pointer".
    virtual BOOL GetEquipmentState(CAppParamGroup* pNode);
    // The root's rule, once every node's part is written: what it keeps beside the
    // listing goes to disk. The base has nothing.
    virtual void EndListing(CBaseLstFile* pFile);

    DECLARE_REGISTER_CLASS()
};

// Registers the listing base in the current class-register context.
BOOL RegisterListingWriterClasses();
