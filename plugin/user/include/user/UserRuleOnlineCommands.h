// The online command rules: go online, go offline, download, the network
// tree's online action and the diagnostic command. They hold no protocol
// logic: the driver access object does the work and shows its messages; the
// rules tell the host about each change of the online state.
#pragma once

#include "common/BaseCommandRules.h"

class CUserRuleCommandGoOnline : public CBaseRuleCommand
{
    DECLARE_DYNCREATE(CUserRuleCommandGoOnline)
public:
    BOOL Execute(CBaseLnkConfig* pLink) override;
    DECLARE_REGISTER_CLASS()
};

class CUserRuleCommandGoOffline : public CBaseRuleCommand
{
    DECLARE_DYNCREATE(CUserRuleCommandGoOffline)
public:
    BOOL Execute(CBaseLnkConfig* pLink) override;
    DECLARE_REGISTER_CLASS()
};

class CUserRuleCommandGoDownload : public CBaseRuleCommand
{
    DECLARE_DYNCREATE(CUserRuleCommandGoDownload)
public:
    BOOL Execute(CBaseLnkConfig* pLink) override;
    DECLARE_REGISTER_CLASS()
};

class CUserRuleOnlineAction : public CBaseRuleCommand
{
    DECLARE_DYNCREATE(CUserRuleOnlineAction)
public:
    BOOL Execute(CBaseLnkConfig* pLink) override;
    DECLARE_REGISTER_CLASS()
};

class CUserRuleCommandDiagnostic : public CBaseRuleCommand
{
    DECLARE_DYNCREATE(CUserRuleCommandDiagnostic)
public:
    BOOL Execute(CBaseLnkConfig* pLink) override;
    DECLARE_REGISTER_CLASS()
};

// A detected device is selected in the network window.
BOOL IsNetEquipmentSelected();

// Registers the online rules and the network scan's rules (at load).
BOOL RegisterOnlineRuleClasses();
