// The network detection command: it needs the modes that the configuration
// root's profile asks for, and every detection starts from the network tree
// as it was at the first one (a snapshot kept until the plug-in unloads).
#pragma once

#include "common/BaseCommandRules.h"

#include "vantor/AppDialog.h"
#include "vantor/AppToolsBin.h"

class CBaseRuleCommandUpload : public CBaseRuleCommand
{
    DECLARE_DYNCREATE(CBaseRuleCommandUpload)
public:
    BOOL Execute(CBaseLnkConfig* pLink) override;
    virtual BOOL CanUpload() { return TRUE; }
    virtual void Upload() {}
    CAppDlgProgress* GetProgressDialog() { return &m_progress; }
    // Frees the snapshot (at unload; tests start afresh with it).
    static void ReleaseSnapshot();
    static BOOL HasSnapshot();
    DECLARE_REGISTER_CLASS()
private:
    CAppDlgProgress m_progress;
};
