// Registers the EtherNet/IP rules in the order the plug-in declares them; the
// library finds each by its title, with or without "Rule " and in any case.
#include "user/UserRules.h"

#include "vantor/AppDynamic.h"

// Returns TRUE only when every one of the 33 records was accepted on the first call.
BOOL RegisterUserRuleClasses()
{
    // A function-local static: the lambda runs once, on the first call. Every later call returns
    // the cached result, so a failed registration is never retried.
    static const BOOL s_bRegistered = [] {
        // Holds the address of each rule class's static registration record; the array order is
        // the registration order.
        CAppDynamic::ST_REGISTER_CLASS* records[] = {
            &CUserRuleInitEquipment::m_stRegisterClass,
            &CUserRuleInitDisplayOption::m_stRegisterClass,
            &CUserRuleInitModule::m_stRegisterClass,
            &CUserRuleInitChannelProperties::m_stRegisterClass,
            &CUserRuleDefautIpAddr::m_stRegisterClass,
            &CUserRuleInitTCPIPProperties::m_stRegisterClass,
            &CUserRuleValidAddressTypePortConf::m_stRegisterClass,
            &CUserRuleValidDisplayOption::m_stRegisterClass,
            &CUserRuleValidChanGeneralTab::m_stRegisterClass,
            &CUserRuleValidDns::m_stRegisterClass,
            &CUserRuleCustomValidKeying::m_stRegisterClass,
            &CUserRuleEquipmentCheckAddressMode::m_stRegisterClass,
            &CUserRuleValidEnableDHCP::m_stRegisterClass,
            &CUserRuleValidDHCP_Name::m_stRegisterClass,
            &CUserRuleValidSNMP_String::m_stRegisterClass,
            &CUserRuleValidSNMP_Manage::m_stRegisterClass,
            &CUserRuleValidKeying::m_stRegisterClass,
            &CUserRuleValidParamString::m_stRegisterClass,
            &CUserRuleValidTransfert::m_stRegisterClass,
            &CUserRuleTreeModuleName::m_stRegisterClass,
            &CUserRuleHostIPNameEquipment::m_stRegisterClass,
            &CUserRuleCheckTCPIPNode::m_stRegisterClass,
            &CUserRuleNameTCPIPNode::m_stRegisterClass,
            &CUserRuleNameChannelNode::m_stRegisterClass,
            &CUserRuleInsertNodeConfiguration::m_stRegisterClass,
            &CUserEIPSlave::m_stRegisterClass,
            &CUserRuleInterfaceTagEthernetIP::m_stRegisterClass,
            &CUserRuleInterfaceTagSlaveEIP::m_stRegisterClass,
            &CUserRuleLoadSave::m_stRegisterClass,
            &CUserRuleSortExpandTree::m_stRegisterClass,
            &CUserRuleAddSubNode::m_stRegisterClass,
            &CUserRuleNodeChassis::m_stRegisterClass,
            &CUserRuleNodeModule::m_stRegisterClass,
        };
        // Pins the count, so adding or removing a rule without updating this number stops the
        // build.
        static_assert(sizeof(records) / sizeof(records[0]) == 33);
        BOOL bAll = TRUE;
        // The registration call comes before the &&, so one failure never skips the later records.
        // bAll only remembers that something failed.
        for (CAppDynamic::ST_REGISTER_CLASS* pRecord : records)
            bAll = CAppDynamic::SetRegisterClassAtLoad(pRecord) && bAll;
        return bAll;
    }();
    return s_bRegistered;
}
