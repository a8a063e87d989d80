// The adapter's proxy entries merged into a module's proxied entries.
#include "EdsTestSupport.h"

#include "edscore/EdsKeys.h"
#include "edscore/EdsServices.h"
#include "edscore/ToolEIP.h"
#include "edscore/UserParamAssembly.h"
#include "edscore/UserParamConnection.h"
#include "edscore/UserParamEnumSingleEIP.h"
#include "edscore/UserParamNumericEIP.h"
#include "edscore/UserParamProx.h"

#include "vantor/AppParamGroup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Builds a proxy entry from the tokens and stores it under the first two tokens joined, so
// {"ProxiedParam", "1", ...} lands at "ProxiedParam1". It needs at least two tokens and returns
// what SetAt returns.
CUserParamProx* AddProx(CAppParamGroup* pGroup, std::vector<const char*> tokens)
{
    CStringArray astr;
    for (const char* psz : tokens)
        astr.Add(psz);
    auto* pProx = new CUserParamProx();
    pProx->SetArrayFields(astr, nullptr);
    return pGroup->SetAt(CString(tokens[0]) + tokens[1], pProx);
}

// The variant is taken by value and converted to VT_UI4. A failed conversion gives all ones, which
// no expected value in these tests equals.
DWORD DwordOrAllOnes(CAppVariant v)
{
    return TryChangeType(v, VT_UI4) ? v.ulVal : 0xFFFFFFFFu;
}

class ProxyTest : public ::testing::Test
{
protected:
    // The services' output points at m_output so every message is recorded. Module and adapter
    // each get Params, Assembly and ConnectionManager groups before any test adds entries.
    void SetUp() override
    {
        ST_EDS_SERVICES services;
        services.pOutput = &m_output;
        SetEdsServices(services);
        m_module.SetKey("MODULE");
        m_module.SetName("Module");
        m_pModuleParams = m_module.SetAt(EDS_PARAMS, new CAppParamGroup());
        m_pModuleAssemblies = m_module.SetAt(EDS_ASSEMBLY, new CAppParamGroup());
        m_pModuleConnections = m_module.SetAt(EDS_CONNECTIONMANAGER, new CAppParamGroup());
        m_pAdapterParams = m_adapter.SetAt(EDS_PARAMS, new CAppParamGroup());
        m_pAdapterAssemblies = m_adapter.SetAt(EDS_ASSEMBLY, new CAppParamGroup());
        m_pAdapterConnections = m_adapter.SetAt(EDS_CONNECTIONMANAGER, new CAppParamGroup());
    }
    // Resets the services so that they no longer point at this fixture's m_output once the fixture
    // is gone.
    void TearDown() override { SetEdsServices(ST_EDS_SERVICES()); }

    // A proxied numeric parameter: minimum 0, maximum 10, default 4.
    void AddProxiedNumeric()
    {
        // Key ProxiedParam1. The tenth token, Gain, is the name the merged entry keeps when the
        // proxy's name token is Module.
        AddProx(m_pModuleParams,
            {"ProxiedParam", "1", "=", "0", "", "", "0x0000", "0xC8", "4", "Gain", "", "", "0", "10", "4"});
    }
    void AddProxyAllModule(const char* pszName = "Module")
    {
        // Every token after the equals sign is Module, which keeps the module's field. The
        // exception is the tenth, the name, which the caller may replace.
        AddProx(m_pAdapterParams, {"ProxyParam", "1", "=", "Module", "Module", "Module", "Module", "Module", "Module",
                                      pszName, "Module", "Module", "Module", "Module", "Module"});
    }

    // Collects each reported text with its level, checked by the tests that expect or forbid
    // messages.
    CRecordingOutput m_output;
    CAppParamGroup m_module;
    CAppParamGroup m_adapter;
    // Set in SetUp from SetAt's returns; the tests add entries through them.
    CAppParamGroup* m_pModuleParams = nullptr;
    CAppParamGroup* m_pModuleAssemblies = nullptr;
    CAppParamGroup* m_pModuleConnections = nullptr;
    CAppParamGroup* m_pAdapterParams = nullptr;
    CAppParamGroup* m_pAdapterAssemblies = nullptr;
    CAppParamGroup* m_pAdapterConnections = nullptr;
};

} // namespace

TEST_F(ProxyTest, AnAllModuleProxyConnectionChangesOnlyNameAndHelp)
{
    // The constructor text is the connection's name: after the merge GetName gives the proxy's
    // "Adapter's".
    auto* pProxied = m_pModuleConnections->SetAt("ProxiedConnect1", new CUserParamConnection("Module's"));
    pProxied->SetTriggerAndTransportMask("0x04010002", 1);
    pProxied->SetPath("20 04", 4);
    auto* pProxy = m_pAdapterConnections->SetAt("ProxyConnect1", new CUserParamConnection("Adapter's"));
    pProxy->SetHelp("adapter help");
    // Every field of the proxy reads Module, so only its name and help can differ from the proxied
    // connection.
    pProxy->SetTriggerAndTransportMask("Module", 0);
    pProxy->SetPath("Module", 0);
    pProxy->SetOTSize("Module", 0);
    // All these setters share the (text, kind) form, so one member-pointer loop sets each of them
    // to Module.
    for (auto set : {&CUserParamConnection::SetConnectionParameters, &CUserParamConnection::SetOTRPI,
             &CUserParamConnection::SetOTFormat, &CUserParamConnection::SetTORPI, &CUserParamConnection::SetTOSize,
             &CUserParamConnection::SetTOFormat, &CUserParamConnection::SetConfig1Size,
             &CUserParamConnection::SetConfig1Format, &CUserParamConnection::SetConfig2Size,
             &CUserParamConnection::SetConfig2Format})
        (pProxy->*set)("Module", 0);
    MergeProxyEntries(&m_module, &m_adapter, FALSE);
    CString strText;
    BYTE byKind = 0;
    pProxied->GetTriggerAndTransportMask(strText, byKind);
    EXPECT_EQ(strText, "0x04010002");
    EXPECT_EQ(byKind, 1);
    pProxied->GetPath(strText, byKind);
    EXPECT_EQ(strText, "20 04");
    EXPECT_EQ(byKind, 4);
    // Name and help come from the proxy even though every other field said Module.
    EXPECT_EQ(pProxied->GetName(nullptr), "Adapter's");
    EXPECT_EQ(pProxied->GetHelp(), "adapter help");

    // Another text replaces the module's and is marked as the adapter's.
    pProxy->SetPath("20 04 24 01", 4);
    // Merging again with a real path replaces the module's text and adds 0x80 to the kind: 4
    // becomes 0x84.
    MergeProxyEntries(&m_module, &m_adapter, FALSE);
    pProxied->GetPath(strText, byKind);
    EXPECT_EQ(strText, "20 04 24 01");
    EXPECT_EQ(byKind, 0x84);
}

TEST_F(ProxyTest, AssemblyProxiesKeepOrReplaceTheMemberList)
{
    // The proxied assembly lists Param1 and Param2, each with kind 2, the kind GetMemberRefKind
    // gives a ParamN text.
    AddProx(m_pModuleAssemblies, {"ProxiedAssem", "1", "=", "In", "20 04", "4", "0", "", "", "16", "Param1", "16", "Param2"});
    // Module in the path and member-list places keeps those. The 8 in the size place replaces the
    // module's 4.
    AddProx(m_pAdapterAssemblies, {"ProxyAssem", "1", "=", "Adapter", "Module", "8", "Module", "", "", "ModuleMemberList"});
    MergeProxyEntries(&m_module, &m_adapter, FALSE);
    auto* pAssembly = dynamic_cast<CUserParamAssembly*>(m_pModuleAssemblies->_GetAt("ProxiedAssem1"));
    ASSERT_NE(pAssembly, nullptr);
    EXPECT_EQ(pAssembly->GetPathText(), "20 04");
    EXPECT_EQ(pAssembly->GetSizeText(), "8");
    ASSERT_EQ(pAssembly->GetMemberKinds().GetSize(), 2);
    EXPECT_EQ(pAssembly->GetMemberKinds()[0], 2); // the module's, unmarked
    EXPECT_EQ(pAssembly->GetMemberKinds()[1], 2);

    // The adapter's member list replaces the module's, marked; short entries read empty tokens.
    m_pModuleAssemblies->RemoveAll();
    // Only four tokens: reads of the missing places give empty tokens instead of failing.
    AddProx(m_pModuleAssemblies, {"ProxiedAssem", "2", "=", "In"});
    // Here the member list, "8" then Param7, comes from the adapter.
    AddProx(m_pAdapterAssemblies, {"ProxyAssem", "2", "=", "Adapter", "Module", "Module", "Module", "", "", "8", "Param7"});
    MergeProxyEntries(&m_module, &m_adapter, FALSE);
    pAssembly = dynamic_cast<CUserParamAssembly*>(m_pModuleAssemblies->_GetAt("ProxiedAssem2"));
    ASSERT_NE(pAssembly, nullptr);
    ASSERT_EQ(pAssembly->GetMemberKinds().GetSize(), 1);
    // A member supplied by the adapter gets kind 2 with 0x80 set, giving 0x82.
    EXPECT_EQ(pAssembly->GetMemberKinds()[0], 0x82);
    EXPECT_EQ(pAssembly->GetMemberReferences()[0], "Param7");
}

TEST_F(ProxyTest, ASizeAdderMovesTheLimitsAndDefault)
{
    AddProxiedNumeric();
    AddProxyAllModule();
    // Adds to the proxied minimum, maximum and default in turn: 0+1 = 1, 10+2 = 12, 4+3 = 7.
    AddProx(m_pAdapterParams, {"ProxyParamSizeAdder", "1", "=", "1", "2", "3"});
    MergeProxyEntries(&m_module, &m_adapter, TRUE);
    auto* pParam = dynamic_cast<CUserParamNumericEIP*>(m_pModuleParams->_GetAt("ProxiedParam1"));
    ASSERT_NE(pParam, nullptr);
    EXPECT_EQ(DwordOrAllOnes(pParam->GetMinValue()), 1u);
    EXPECT_EQ(DwordOrAllOnes(pParam->GetMaxValue()), 12u);
    EXPECT_EQ(DwordOrAllOnes(pParam->GetDefaultValue()), 7u);
    // The current value follows the moved default, 7 rather than 4.
    EXPECT_EQ(DwordOrAllOnes(static_cast<CAppParam*>(pParam)->GetVariant()), 7u);
    // Without the parameter flag nothing of Params is merged.
    EXPECT_TRUE(m_output.m_messages.empty());
}

TEST_F(ProxyTest, ProxyAndProxiedEnumerationsGiveOneEntryPerValue)
{
    AddProxiedNumeric();
    AddProxyAllModule();
    // Values and texts are trimmed: " 4 " and " Four " become 4 and Four.
    AddProx(m_pAdapterParams, {"ProxyEnum", "1", "=", "0", "Off", " 4 ", " Four ", "5", "Five"});
    // The module's list overlaps at 4 and adds 6; the x entry is not a number.
    AddProx(m_pModuleParams, {"ProxiedEnum", "1", "=", "4", "Vier", "6", "Six", "x", "Bad"});
    MergeProxyEntries(&m_module, &m_adapter, TRUE);
    // The numeric ProxiedParam1 is replaced by an enumeration under the same key, holding 0, 4, 5
    // and 6. The adapter's text wins at 4, the module's 6 is added and x is dropped.
    auto* pEnum = dynamic_cast<CUserParamEnumSingleEIP*>(m_pModuleParams->_GetAt("ProxiedParam1"));
    ASSERT_NE(pEnum, nullptr);
    std::vector<std::pair<DWORD, std::string>> entries;
    for (UINT i = 0; i < pEnum->GetCount(); ++i) {
        DWORD dw = 0;
        CString str;
        pEnum->GetEntry(i, dw, str);
        entries.emplace_back(dw, str.GetString());
    }
    EXPECT_EQ(entries, (std::vector<std::pair<DWORD, std::string>>{{0, "Off"}, {4, "Four"}, {5, "Five"}, {6, "Six"}}));
    // The current value is the numeric default 4, which the merged entries contain.
    EXPECT_EQ(DwordOrAllOnes(static_cast<CAppParam*>(pEnum)->GetVariant()), 4u);
    // The proxy's name token was Module, so the module's name Gain stays.
    EXPECT_EQ(pEnum->GetName(nullptr), "Gain");
}

TEST_F(ProxyTest, ADefaultOutsideTheEnumerationIsReported)
{
    AddProxiedNumeric();
    // The default 4 is missing from the adapter's 0 and 1, so one level-0 message is expected and
    // the value is left empty or 0.
    AddProxyAllModule("Adapter gain");
    AddProx(m_pAdapterParams, {"ProxyEnum", "1", "=", "0", "Off", "1", "On"});
    MergeProxyEntries(&m_module, &m_adapter, TRUE);
    auto* pEnum = dynamic_cast<CUserParamEnumSingleEIP*>(m_pModuleParams->_GetAt("ProxiedParam1"));
    ASSERT_NE(pEnum, nullptr);
    EXPECT_TRUE(static_cast<CAppParam*>(pEnum)->GetVariant().IsEmpty() ||
                DwordOrAllOnes(static_cast<CAppParam*>(pEnum)->GetVariant()) == 0);
    ASSERT_EQ(m_output.m_messages.size(), 1u);
    EXPECT_EQ(m_output.m_messages[0].second, 0);
    EXPECT_NE(m_output.m_messages[0].first.find("has a default value which is not in his enumeration"),
        std::string::npos);
}

TEST_F(ProxyTest, ShortAndMismatchedEntriesAreSkippedWithoutACrash)
{
    // A proxy shorter than the name token, a proxied entry of another class, missing groups.
    AddProx(m_pModuleParams, {"ProxiedParam", "2", "="});
    AddProx(m_pAdapterParams, {"ProxyParam", "2", "="});
    m_pModuleParams->SetAt("ProxiedParam3", new CUserParamNumericEIP());
    AddProx(m_pAdapterParams, {"ProxyParam", "3", "="});
    AddProx(m_pModuleAssemblies, {"ProxiedAssemExa", "1"});
    AddProx(m_pAdapterAssemblies, {"ProxyAssemExa", "1"});
    MergeProxyEntries(&m_module, &m_adapter, TRUE);
    // The numeric entry under ProxiedParam3 is still present after its proxy is skipped.
    EXPECT_NE(m_pModuleParams->_GetAt("ProxiedParam3"), nullptr);
    CAppParamGroup empty;
    // One side lacking all three groups, or a null module, must return quietly; only not crashing
    // is checked.
    MergeProxyEntries(&m_module, &empty, TRUE);
    MergeProxyEntries(&empty, &m_adapter, TRUE);
    MergeProxyEntries(nullptr, &m_adapter, TRUE);
}
