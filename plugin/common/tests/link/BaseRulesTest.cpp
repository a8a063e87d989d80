// The base rules: board-number text, equipment icon, linked parameters, the
// save filter and the device declaration.
#include "LinkTestSupport.h"

#include "common/BaseRules.h"
#include "common/DeviceNumbers.h"

#include "vantor/AppException.h"

#include <memory>

namespace {

// Builds the class registered under the title with "Rule " put in front, and gives ownership to
// the unique_ptr. pRule starts null, so if nothing is created the caller's ASSERT_NE fails.
template <class T>
std::unique_ptr<T> Rule(const char* pszTitle)
{
    T* pRule = nullptr;
    CAppDynamic::GetRegisterClass(pRule, CAppDynamic::GetClassByAlias(pszTitle, "Rule "));
    return std::unique_ptr<T>(pRule);
}

} // namespace

class BaseRulesTest : public CLinkTest
{
};

TEST_F(BaseRulesTest, BoardNumberText)
{
    auto pRule = Rule<CBaseRuleKestraneNumber>("Kestrane Number");
    ASSERT_NE(pRule, nullptr);
    const struct {
        ULONG nValue;
        const char* pszText;
    } kCases[] = {{0, "000"}, {7, "007"}, {123, "123"}, {65535, "65535"}, {65536, "None"}};
    for (const auto& c : kCases) {
        CAppParamNumeric number("n");
        number.SetValue(c.nValue);
        EXPECT_EQ(pRule->GetValue(&number), c.pszText) << c.nValue;
    }
}

TEST_F(BaseRulesTest, EquipmentIconFollowsTheStateOfANumberedDevice)
{
    auto pRule = Rule<CBaseRuleValueEquipmentIcon>("Equipment Icon");
    ASSERT_NE(pRule, nullptr);
    CAppParamListKey icons;
    POSITION pos = nullptr;
    for (const char* psz : {"Off", "Idle", "Run", "Fault"})
        pos = icons.InsertAfter(psz, pos);
    // The profile list maps a state value to text by position: 0 Off, 1 Idle, 2 Run, 3 Fault.
    pRule->SetProfile(&icons);

    std::unique_ptr<CAppParamGroup> pNumbered(MakeDevice("D1", "DEVICE", 5, "EQUIP_SERVER"));
    std::unique_ptr<CAppParamGroup> pNone(MakeDevice("D2", "DEVICE", 65536, "EQUIP_SERVER", 1, 65536));
    for (CAppParamGroup* p : {pNumbered.get(), pNone.get()}) {
        auto* pState = new CAppParamNumeric("State");
        pState->SetValue(static_cast<ULONG>(3));
        p->SetAt("EQUIPMENT STATE", pState);
    }
    EXPECT_EQ(pRule->GetValue(pNumbered.get()), "Fault");
    // A device numbered 65536 gets the first entry, Off, whatever its state of 3. A numbered
    // device with no state entry also falls back to Off.
    EXPECT_EQ(pRule->GetValue(pNone.get()), "Off");
    pNumbered->RemoveParam("EQUIPMENT STATE");
    EXPECT_EQ(pRule->GetValue(pNumbered.get()), "Off");

    CAppParamValue notAList("x");
    // A profile that is not a key list is refused with the "Bad pointer" exception.
    EXPECT_EQ(Thrown([&] { pRule->SetProfile(&notAList); }), "Bad pointer");
}

TEST_F(BaseRulesTest, LinkedParameterRefusesTheEditWithItsBox)
{
    auto pRule = Rule<CBaseRuleLinkInfo>("Link Info");
    ASSERT_NE(pRule, nullptr);
    UINT nBoxType = 0;
    SetMessageBoxHandler([&](const CString& strText, const CString&, UINT nType) {
        m_boxes.emplace_back(strText.GetString());
        nBoxType = nType;
        return IDOK;
    });
    CAppParamValue free("free");
    EXPECT_TRUE(pRule->Run(&free));
    EXPECT_TRUE(m_boxes.empty());
    CAppParamValue linked("linked");
    // Flag 0x2 marks the parameter as linked. Run then returns FALSE and shows exactly one box.
    linked.ModifyFlags(0, 0x2);
    EXPECT_FALSE(pRule->Run(&linked));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], "This parameter is related to the number of the device.  To modify it, please disable the "
                          "option \" Link parameters\".");
    // The icon bits 0x30 are the warning icon of the Windows message box types.
    EXPECT_EQ(nBoxType & 0xF0u, 0x30u);
}

TEST_F(BaseRulesTest, SaveFilterKeepsFlaggedParametersAndTheirGroups)
{
    CBaseRuleSave rule;
    CAppParamGroup top("top");
    auto* pLevel1 = top.SetAt("L1", new CAppParamGroup("l1"));
    auto* pLevel2 = pLevel1->SetAt("L2", new CAppParamGroup("l2"));
    auto* pDeep = pLevel2->SetAt("DEEP", new CAppParamValue("deep"));
    top.SetAt("PLAIN", new CAppParamValue("plain"));
    // Run is TRUE when the group or any parameter below it, at any depth, carries flag 0x200. A
    // group with no children is TRUE only when it carries the flag itself, and a null node throws.
    EXPECT_FALSE(rule.Run(&top));
    pDeep->ModifyFlags(0, 0x200);
    EXPECT_TRUE(rule.Run(&top)) << "a flagged parameter three levels down";
    CAppParamGroup empty("empty");
    EXPECT_FALSE(rule.Run(&empty));
    empty.ModifyFlags(0, 0x200);
    EXPECT_TRUE(rule.Run(&empty));
    EXPECT_EQ(Thrown([&] { rule.Run(nullptr); }), "Bad pointer");
}

TEST_F(BaseRulesTest, AnEmptyRuleNameIsTheNodeManagementBase)
{
    CAppResources resources;
    resources.Init();
    CAppParamGroup* pProfile = ProfileOf(&resources, "DEVICE");
    // The entry's rule name is empty, so LoadRule builds the node management base class itself.
    // hold takes ownership of that rule.
    AddEntry(pProfile, "SYS_NODEMANAGEMENT", "");
    CBaseRuleNodeManagement* pRule = nullptr;
    ASSERT_TRUE(resources.LoadRule(pRule, "SYS_NODEMANAGEMENT", pProfile));
    std::unique_ptr<CBaseRuleNodeManagement> hold(pRule);
    EXPECT_STREQ(pRule->GetRuntimeClass()->m_lpszClassName, "CBaseRuleNodeManagement");
    EXPECT_FALSE(pRule->BeforeProperties(nullptr));
    EXPECT_TRUE(pRule->SortAfterProperties());
    EXPECT_FALSE(pRule->IsReadOnly());
}

class PublishTest : public CLinkTest
{
protected:
    void SetUp() override
    {
        CLinkTest::SetUp();
        // The filler makes the DEVICE profile name the tag console rule, so opening the empty
        // "Conf" description gives the user configuration link a rule that declares devices.
        SetResourcesFiller([](CAppResources* p) {
            AddEntry(ProfileOf(p, "DEVICE"), "SYS_TAG_CONSOLE", "Interface Tag Console");
        });
        WriteDescription("Conf", "");
        Open(GetUserConfigLink(), m_host, TRUE, "Conf");
        m_pRoot = GetUserConfigLink()->GetConfigRoot();
    }
    CTreeHost m_host;
    CAppParamGroup* m_pRoot = nullptr;
};

TEST_F(PublishTest, ActivationDeclaresNumberedDevicesInNumberOrder)
{
    m_pRoot->SetAt("B", MakeDevice("B", "DEVICE", 9, "EQUIP_SERVER"));
    m_pRoot->SetAt("A", MakeDevice("A", "DEVICE", 4, "EQUIP_CLIENT"));
    m_pRoot->SetAt("NONE", MakeDevice("NONE", "DEVICE", 65536, "EQUIP_SERVER", 1, 65536));
    // Activation declares A (4) before B (9) in number order. NONE (65536) is skipped, each module
    // has its end call, and the handle is A's tree item.
    GetUserConfigLink()->OnUserActive();
    ASSERT_EQ(m_tags.m_begins.size(), 2u) << "a device without a number is not declared";
    EXPECT_EQ(m_tags.m_begins[0].nEquip, 4);
    EXPECT_EQ(m_tags.m_begins[1].nEquip, 9);
    EXPECT_EQ(m_tags.m_begins[0].nCopyFrom, -1);
    EXPECT_EQ(m_tags.m_begins[0].bActif, 1) << "no state: active";
    EXPECT_EQ(m_tags.m_nEnds, 2);
    CAppParam* pA = nullptr;
    ASSERT_TRUE(m_pRoot->GetAt("A", pA));
    EXPECT_EQ(m_tags.m_begins[0].hEquip,
              reinterpret_cast<TAG_EQUIP_HANDLE>(GetUserConfigLink()->GetTreeNode()->FindItem(pA)));
    // The server's number went to the tree control.
    ASSERT_EQ(m_host.Tree().m_servers.size(), 2u) << "both servers, numbered or not";
}

TEST_F(PublishTest, CopySourceOnlyFromTheConfigurationWindow)
{
    CAppParamGroup* pSource = m_pRoot->SetAt("SRC", MakeDevice("SRC", "DEVICE", 3, "EQUIP_SERVER"));
    CAppParamGroup* pCopy = m_pRoot->SetAt("COPY", MakeDevice("COPY", "DEVICE", 6, "EQUIP_SERVER"));
    GetUserConfigLink()->OnUserActive();
    m_tags.m_begins.clear();
    CBaseRuleInterfaceTagConsole rule;
    rule.SetResources(GetUserConfigLink()->GetResources());
    rule.SetNode(pCopy);
    EXPECT_TRUE(rule.Publish(pSource, GetUserConfigLink()));
    EXPECT_TRUE(rule.Publish(pSource, GetEquipListLink()));
    ASSERT_EQ(m_tags.m_begins.size(), 2u);
    // Published from the configuration window, the source's number 3 is sent as the copy source.
    // From the equipment list it is -1.
    EXPECT_EQ(m_tags.m_begins[0].nCopyFrom, 3);
    EXPECT_EQ(m_tags.m_begins[1].nCopyFrom, -1);

    // Without a number: TRUE and nothing declared; without an item: FALSE.
    std::unique_ptr<CAppParamGroup> pNone(MakeDevice("X", "DEVICE", 65536, nullptr, 1, 65536));
    rule.SetNode(pNone.get());
    // The number check comes before the item lookup. A device numbered 65536 gives TRUE at once,
    // while a numbered device outside the tree gives FALSE, and neither declares anything.
    EXPECT_TRUE(rule.Publish(nullptr, GetUserConfigLink()));
    std::unique_ptr<CAppParamGroup> pLoose(MakeDevice("LOOSE", "DEVICE", 8, nullptr));
    rule.SetNode(pLoose.get());
    EXPECT_FALSE(rule.Publish(nullptr, GetUserConfigLink()));
    EXPECT_EQ(m_tags.m_begins.size(), 2u);
}
