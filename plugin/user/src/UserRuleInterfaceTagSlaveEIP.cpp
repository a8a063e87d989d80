// "Rule Interface Tag Slave EIP": a local slave declares one topic per
// visible assembly; it generates no items.
#include "user/RuleResource.h"
#include "user/UserRules.h"

#include "common/CoreRegistration.h"
#include "common/PluginGlobals.h"

#include "vantor/AppException.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"

IMPLEMENT_DYNCREATE(CUserRuleInterfaceTagSlaveEIP, CBaseRuleInterfaceTagConsole)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleInterfaceTagSlaveEIP, "Rule Interface Tag Slave EIP")

void CUserRuleInterfaceTagSlaveEIP::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CUserRuleInterfaceTagSlaveEIP");
}

// Walks the node's children, and only keys containing ASSY_ with flag bit 0 clear become topics.
// Each one needs LINK_IO_ASSY_TYPE and LINK_IO_ASSY_SIZE, or the method throws, leaving the topics
// already added in place.
void CUserRuleInterfaceTagSlaveEIP::PublishTopics()
{
    CAppParamGroup* pNode = GetNode();
    if (pNode == nullptr)
        throw CAppException("userconfig", __LINE__, "Bad pointer");
    POSITION pos = pNode->GetStartPosition();
    while (pos != nullptr)
    {
        CAppParam* pChild = pNode->GetNextPtr(pos);
        // A null child throws rather than being skipped.
        if (pChild == nullptr)
            throw CAppException("userconfig", __LINE__, "Bad pointer");
        // The key is upper-cased before the search, so the match ignores case and may sit
        // anywhere: "Link_assy_1" qualifies.
        if (CString(pChild->GetKey()).MakeUpper().Find("ASSY_") < 0 || (pChild->GetFlags() & 1) != 0)
            continue;
        CAppParamGroup* pGroup = pChild->GetGroup();
        UINT nType = 0;
        UINT nSize = 0;
        if (pGroup == nullptr || !pGroup->GetValue("LINK_IO_ASSY_TYPE", nType))
            throw CAppException("userconfig", __LINE__, "Error: No LINK_IO_ASSY_TYPE in ASSY*");
        if (!pGroup->GetValue("LINK_IO_ASSY_SIZE", nSize))
            throw CAppException("userconfig", __LINE__, "Error: No LINK_IO_ASSY_SIZE in ASSY*");
        CString strName;
        UINT nInput = 0;
        UINT nOutput = 0;
        // Types 1 and 2 count the size as input and type 3 as output. Type 4 adds a topic with no
        // name and no I/O, and any other value throws.
        switch (nType)
        {
        case 1: strName = LoadRuleString(IDS_RULE_CONFIG_MODULE); nInput = nSize; break;
        case 2: strName = LoadRuleString(IDS_RULE_INPUT_MODULE); nInput = nSize; break;
        case 3: strName = LoadRuleString(IDS_RULE_OUTPUT_MODULE); nOutput = nSize; break;
        case 4: break;
        default: throw CAppException("userconfig", __LINE__, "Error: LINK_IO_ASSY_TYPE bad value");
        }
        // Sizes are multiplied by 8 for the topic, so a size of 16 gives 128.
        TagConsoleAddTopic(strName, static_cast<int>(GetModuleIcon()), pGroup->GetKey(), static_cast<int>(nInput * 8),
                           static_cast<int>(nOutput * 8));
    }
}
