// The page initialisation rules and the check rules of the channel
// configuration's pages: defaults, visible entries, and what the user enters.
#pragma once

#include "vantor/AppRuleInterface.h"

// Declares one page rule class derived from base, with dynamic creation and registration; the
// variadic arguments are pasted as its public members, so a rule given none declares no member of
// its own and keeps the base's behaviour. Because the arguments go in as written, each must be a
// complete declaration ending in its own semicolon.
#define USER_PAGE_RULE(name, base, ...)                                                               \
    class name : public base                                                                          \
    {                                                                                                 \
        DECLARE_DYNCREATE(name)                                                                       \
    public:                                                                                           \
        __VA_ARGS__                                                                                   \
        DECLARE_REGISTER_CLASS()                                                                      \
    };

// Each of these four expands to a single override declaration, passed as the last argument of
// USER_PAGE_RULE. All of them, and USER_PAGE_RULE itself, are undefined after the list so the
// short names do not reach files that include this header.
#define USER_SHOW_LINK BOOL ShowLink() override;
#define USER_INIT_PAGE void InitializePage() override;
// The value comes by non-const reference, so an override can change the checked value as well as
// accept or refuse it.
#define USER_VALUE_VALID BOOL IsValueValid(CAppVariant& vValue) override;
#define USER_VALID BOOL IsValid() override;

// Initialisation rules derive from CAppRuleInitParam and check rules from CAppRuleCheckParam; this
// first one passes no member, so it declares none of its own.
USER_PAGE_RULE(CUserRuleInitEquipment, CAppRuleInitParam)
USER_PAGE_RULE(CUserRuleInitDisplayOption, CAppRuleInitParam, USER_SHOW_LINK)
USER_PAGE_RULE(CUserRuleInitModule, CAppRuleInitParam, USER_SHOW_LINK)
USER_PAGE_RULE(CUserRuleInitChannelProperties, CAppRuleInitParam, USER_SHOW_LINK)
USER_PAGE_RULE(CUserRuleDefautIpAddr, CAppRuleInitParam, USER_INIT_PAGE)
USER_PAGE_RULE(CUserRuleInitTCPIPProperties, CAppRuleInitParam, USER_INIT_PAGE)
USER_PAGE_RULE(CUserRuleValidAddressTypePortConf, CAppRuleCheckParam, USER_VALUE_VALID)
USER_PAGE_RULE(CUserRuleValidDisplayOption, CAppRuleCheckParam, USER_VALID)
USER_PAGE_RULE(CUserRuleValidChanGeneralTab, CAppRuleCheckParam, USER_VALID)
USER_PAGE_RULE(CUserRuleValidDns, CAppRuleCheckParam, USER_VALUE_VALID)
USER_PAGE_RULE(CUserRuleCustomValidKeying, CAppRuleCheckParam, USER_VALUE_VALID)
USER_PAGE_RULE(CUserRuleEquipmentCheckAddressMode, CAppRuleCheckParam, USER_VALUE_VALID)
USER_PAGE_RULE(CUserRuleValidEnableDHCP, CAppRuleCheckParam, USER_VALUE_VALID)
USER_PAGE_RULE(CUserRuleValidDHCP_Name, CAppRuleCheckParam, USER_VALUE_VALID)
USER_PAGE_RULE(CUserRuleValidSNMP_String, CAppRuleCheckParam, USER_VALUE_VALID)
USER_PAGE_RULE(CUserRuleValidSNMP_Manage, CAppRuleCheckParam, USER_VALUE_VALID)
USER_PAGE_RULE(CUserRuleValidKeying, CAppRuleCheckParam, USER_VALUE_VALID)
USER_PAGE_RULE(CUserRuleValidParamString, CAppRuleCheckParam, USER_VALUE_VALID)
USER_PAGE_RULE(CUserRuleValidTransfert, CAppRuleCheckParam, USER_VALUE_VALID)
USER_PAGE_RULE(CUserRuleCheckTCPIPNode, CAppRuleCheckParam, USER_VALID)

#undef USER_SHOW_LINK
#undef USER_INIT_PAGE
#undef USER_VALUE_VALID
#undef USER_VALID
#undef USER_PAGE_RULE

// DISPLAY_CATALOG_PRODUCT as it was when the display-option page last opened.
extern int g_nDisplayCatalogAtInit;
