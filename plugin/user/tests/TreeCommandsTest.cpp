// The tree command rules of the channel, library and network windows and the
// icon rules, through the windows' dispatch, with scripted sheets and boxes.
#define TREE_COMMANDS_MAIN
#include "TreeCommandsFixture.h"

#include "edscore/EdsKeys.h"

// Each "Rule ..." title must make Create return an object of exactly the listed class: typeid on a
// polymorphic object gives its most-derived type, so a subclass of the listed class would fail the
// comparison too.
TEST_F(TreeCommandsTest, EachTitleCreatesItsClass)
{
    // Pointers to type_info are stored because type_info objects cannot be copied; each pair links
    // a title to the one class its rule must have.
    const std::pair<const char*, const std::type_info*> titles[] = {
        {"Rule Command Delete", &typeid(CUserRuleCommandDelete)},
        {"Rule Command Option", &typeid(CUserRuleCommandOption)},
        {"Rule Command Copy", &typeid(CUserRuleCommandCopy)},
        {"Rule Command InsertNet", &typeid(CUserRuleCommandInsertNet)},
        {"Rule Net Equipment Icon", &typeid(CUserRuleValueEquipmentIcon)},
        {"Rule Equipment Icon Diag", &typeid(CUserRuleDeviceIconDiag)},
        {"Rule Module Icon", &typeid(CUserRuleModuleIcon)},
        {"Rule Command Delete All Eds Files", &typeid(CUserRuleCommandDeleteAllEdsFile)},
        {"Rule Command Delete Equipment File", &typeid(CUserRuleCommandDeleteEquipmentFile)},
        {"Rule Command Add EDS", &typeid(CUserRuleCommandAdd)},
        {"Rule Command EDS Management", &typeid(CUserRuleEDSManagement)},
        {"Rule Command Copy EDS", &typeid(CUserRuleCommandCopyEDS)},
        {"Rule Command Copy Slave", &typeid(CUserRuleCommandCopySlave)},
        {"Rule Command Add Module", &typeid(CUserRuleAddModule)},
        {"Rule Command Network Import", &typeid(CUserRuleCommandImportNetwork)},
    };
    for (const auto& [pszTitle, pType] : titles) {
        // A null result means the title is not known to Create; ASSERT ends the test here because
        // the next lines dereference the pointer.
        std::unique_ptr<CAppRule> pRule = Create(pszTitle);
        ASSERT_NE(pRule, nullptr) << pszTitle;
        // Binding a reference first keeps the typeid operand a plain glvalue of the polymorphic
        // object, so the check runs at run time on the dynamic type and not on the static
        // CAppRule.
        const CAppRule& rule = *pRule;
        // The title is streamed with the failure so a failing row of the table can be found.
        EXPECT_EQ(typeid(rule), *pType) << pszTitle;
    }
    // The library's copy shares the channel copy's address assignment.
    EXPECT_NE(dynamic_cast<CUserRuleCommandCopy*>(Create("Command Copy EDS").get()), nullptr);
}

// In execute mode 0 Execute only reports whether the command is available; the test checks that
// result against the node kind and the polling (diagnostic) mode, and that asking changes nothing.
TEST_F(TreeCommandsTest, AvailabilityFollowsTheNodeAndThePolling)
{
    // One configured device with number 1 is the node that every case below is asked about.
    AddDevice("DEV", 1);
    // Commands carried out in query mode would show a box or a sheet.
    Select("DEV");
    // One row per question: the command title, whether polling is on, and the answer Execute must
    // give in query mode.
    struct ST_CASE
    {
        const char* pszTitle;
        BOOL bPolling;
        BOOL bExpected;
    };
    const ST_CASE cases[] = {
        {"Command Delete", FALSE, TRUE},         {"Command Delete", TRUE, FALSE},
        {"Command Copy", FALSE, TRUE},           {"Command Copy", TRUE, FALSE},
        {"Command Copy Slave", FALSE, TRUE},     {"Command Copy Slave", TRUE, FALSE},
        {"Command Option", TRUE, TRUE},          {"Command Add EDS", TRUE, TRUE},
        {"Command EDS Management", TRUE, TRUE},  {"Command Delete Equipment File", TRUE, TRUE},
        {"Command Delete All Eds Files", TRUE, TRUE},
        {"Command Copy EDS", FALSE, TRUE},       {"Command Copy EDS", TRUE, FALSE},
        // A configured device is no detected one, and the channel tree has no detected devices.
        {"Command InsertNet", FALSE, FALSE},     {"Command Network Import", FALSE, FALSE},
        // A device is no slot of a rack.
        {"Command Add Module", FALSE, FALSE},
    };
    // The root's child count is taken once, so the check after the loop shows that no query
    // inserted or removed a node.
    const UINT nCount = Root()->GetCount();
    for (const ST_CASE& c : cases) {
        // Both modes are set again in every round, so each row's answer does not depend on the row
        // before it.
        SetDiagnosticMode(c.bPolling);
        SetExecuteMode(0);
        // Create<CBaseRuleCommand> gives the rule already as a command; a null pointer would mean
        // the title has no command class.
        std::unique_ptr<CBaseRuleCommand> pRule = Create<CBaseRuleCommand>(c.pszTitle);
        ASSERT_NE(pRule, nullptr) << c.pszTitle;
        // The find below is case-sensitive, so only "Command Add EDS" and "Command EDS Management"
        // skip the null-link check; "Delete All Eds Files" and "Delete Equipment File" are still
        // expected to throw.
        EXPECT_EQ(pRule->Execute(GetUserConfigLink()), c.bExpected) << c.pszTitle << " polling " << c.bPolling;
        // Add EDS and EDS management never use the window.
        if (std::string(c.pszTitle).find("EDS") == std::string::npos || std::string(c.pszTitle) == "Command Copy EDS")
            EXPECT_THROW(pRule->Execute(nullptr), CAppException) << c.pszTitle;
    }
    // Polling goes off before the totals are checked, and stays off for the library checks below.
    SetDiagnosticMode(FALSE);
    // After all the queries: same child count, no modified flag, the next host number still 1, and
    // no box or sheet was ever shown.
    EXPECT_EQ(Root()->GetCount(), nCount);
    EXPECT_FALSE(IsModified());
    EXPECT_EQ(GetNextHostNumber(), 1);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(m_sheets.empty());

    // Copy EDS on a library node of the EtherNet/IP kind: the three generic entries and devices with an EDS file.
    CAppParamGroup* pDev = Child("DEV");
    // The reference makes the device a node of the EtherNet/IP kind, which Copy EDS treats as a
    // library node.
    pDev->SetRef("ETHERNETIP");
    auto pCopyEds = Create<CBaseRuleCommand>("Command Copy EDS");
    SetExecuteMode(0);
    // With its own key and no EDS file name the node offers no Copy EDS.
    EXPECT_FALSE(pCopyEds->Execute(GetUserConfigLink()));
    // Only the key changes between rounds: the three generic keys make the command available and
    // "OTHER" does not.
    for (const char* pszKey : {"GENERIC_EDS", "GENERIC_EM_ONLY_EDS", "GENERIC_ADVANCE_EDS", "OTHER"}) {
        pDev->SetKey(pszKey);
        // The expected answer is computed from the key itself, TRUE for the generic ones and FALSE
        // for "OTHER".
        EXPECT_EQ(pCopyEds->Execute(GetUserConfigLink()), CString(pszKey) != "OTHER") << pszKey;
    }
    // The key goes back to "DEV" so that the next answers depend on the EDS file name alone.
    pDev->SetKey("DEV");
    // A device of the library with its EDS file is inserted from it (the drag onto the channel).
    pDev->SetAt("INF_FILE_NAME", new CAppParamValue("File"))->SetValue(CString("002F000C03E90207.eds"));
    // The same node with a file name becomes available for Copy EDS.
    EXPECT_TRUE(pCopyEds->Execute(GetUserConfigLink()));
    SetDiagnosticMode(TRUE);
    // Polling turns it off again even with the file name present.
    EXPECT_FALSE(pCopyEds->Execute(GetUserConfigLink()));
    SetDiagnosticMode(FALSE);
    // Execute mode goes back to 1, so later Run calls carry their commands out.
    SetExecuteMode(1);
}

// Add Module is asked about two slots of one rack: the test expects slot 0 to refuse it and slot 3
// to accept it, then checks what OK and Cancel in the chassis sheet leave behind.
TEST_F(TreeCommandsTest, AddModuleNeedsAnEmptySlotOfARack)
{
    CAppParamGroup* pDevice = AddDevice("DEV", 1);
    AddRack(pDevice, {0, 3});
    // The channel window is activated before its tree node is asked for the items of the slot
    // groups.
    GetUserConfigLink()->OnUserActive();
    CAppCtrlTreeViewNode* pTreeNode = GetUserConfigLink()->GetTreeNode();
    CAppParamGroup* pRack = pDevice->_GetAt("GRP_CHASSISMODULE")->GetGroup();
    for (const auto& [pszSlot, bExpected] : {std::pair{"GRP_MODULE_S0", FALSE}, std::pair{"GRP_MODULE_S3", TRUE}}) {
        // Selecting a slot's item is how the command learns which node it is asked about.
        m_config.Tree().SelectItem(pTreeNode->FindItem(pRack->_GetAt(pszSlot)));
        EXPECT_EQ(Query(ID_CMD_ADD_MODULE), bExpected) << pszSlot;
    }
    // Carried out: the chassis sheet, then the same slot selected again.
    m_config.Tree().SelectItem(pTreeNode->FindItem(pRack->_GetAt("GRP_MODULE_S3")));
    // Carried out on the accepted slot, the command opens the chassis sheet of the slot's device,
    // recorded as "chassis DEV".
    EXPECT_TRUE(Run(ID_CMD_ADD_MODULE));
    EXPECT_EQ(m_sheets, (std::vector<std::string>{"chassis DEV"}));
    // The selection after the sheet is the same slot parameter; the message prints the name of
    // whatever got selected if not.
    EXPECT_EQ(pTreeNode->GetParam(nullptr), pRack->_GetAt("GRP_MODULE_S3")) << pTreeNode->GetParam(nullptr)->GetName(nullptr).GetString();
    EXPECT_TRUE(IsModified());
    // The modified flag is cleared so that the cancelled run below is judged on its own.
    SetModified(FALSE);
    // Sheet result 2 is the cancel answer here: Run still returns TRUE but must leave nothing
    // modified.
    m_nSheetResult = 2;
    EXPECT_TRUE(Run(ID_CMD_ADD_MODULE));
    EXPECT_FALSE(IsModified());
}

// The sheet handler removes the selected slot's group while the tree still holds its item, and
// paints every item meanwhile; the test passes if that painting and the command's refresh finish
// and the new module gets an item.
TEST_F(TreeCommandsTest, AddModuleTreeRepaintsWhileTheChassisSheetReplacesTheSlot)
{
    CAppParamGroup* pDevice = AddDevice("DEV", 1);
    CAppParamGroup* pRack = AddRack(pDevice, {0, 3});
    GetUserConfigLink()->OnUserActive();
    CAppCtrlTreeViewNode* pTreeNode = GetUserConfigLink()->GetTreeNode();
    CTreeCtrl& tree = m_config.Tree();
    // The sheet inserts a module into the empty slot as the chassis page does (the slot's group gives
    // way to the module's), and the tree is painted meanwhile: every item's picture is asked for.
    m_sheetHandlers.showChassisSheet = [&](CNodeProperties&, CAppParamGroup*, CAppResources*) -> UINT {
        pRack->RemoveParam("GRP_MODULE_S3");
        auto* pModule = pRack->SetAt("GRP_MODULE_M3", new CAppParamGroup("Inserted"));
        pModule->SetAlias("SLOT");
        pModule->SetAt("INDEX_SLOT", new CAppParamNumeric())->SetValue(3UL);
        // Depth-first walk of the whole tree with an explicit stack; the next sibling is pushed
        // before the first child so children are visited first, and null handles from the ends of
        // lists are skipped.
        std::vector<HTREEITEM> pending{tree.GetRootItem()};
        while (!pending.empty()) {
            const HTREEITEM h = pending.back();
            pending.pop_back();
            if (h == nullptr)
                continue;
            // Asks for each item's picture, including the item whose parameter was just removed
            // from the rack.
            GetUserConfigLink()->GetNodeImage(h);
            pending.push_back(tree.GetNextSiblingItem(h));
            pending.push_back(tree.GetChildItem(h));
        }
        // Returning 1 answers the chassis sheet with OK.
        return 1;
    };
    // The handlers are installed again because showChassisSheet was changed after the fixture set
    // them.
    CNodeProperties::SetHandlers(m_sheetHandlers);
    tree.SelectItem(pTreeNode->FindItem(pRack->_GetAt("GRP_MODULE_S3")));
    EXPECT_TRUE(Run(ID_CMD_ADD_MODULE));
    // After the command the new module key has an item, so the tree was rebuilt from the rack's
    // present contents.
    EXPECT_NE(pTreeNode->FindItem(pRack->_GetAt("GRP_MODULE_M3")), nullptr);
}

// Each icon rule turns a node's state into an index into a name list set as its profile; the test
// reads the chosen name for several states.
TEST_F(TreeCommandsTest, IconsFollowTheNodesState)
{
    CAppResources* pResources = GetUserConfigLink()->GetResources();
    // Four names, so indexes 0 to 3 are available to the rules.
    CAppParamListKey* pIcons = AddList(ProfileOf(pResources, "ICONS"), "LIST", {"I0", "I1", "I2", "I3"});
    // The lambda makes a fresh rule on each call and captures pIcons by reference, so the later
    // reassignment to the five-name list is used.
    auto Icon = [&](const char* pszTitle, CAppParamGroup* pNode) {
        auto pRule = Create<CAppRuleValue>(pszTitle);
        pRule->SetProfile(pIcons);
        return std::string(pRule->GetValue(pNode).GetString());
    };
    // A detected device with an EDS file name gets I1; once the name is emptied it gets I2.
    CAppParamGroup detected("Detected");
    detected.SetAt("INF_FILE_NAME", new CAppParamValue("File"))->SetValue(CString("a.eds"));
    EXPECT_EQ(Icon("Net Equipment Icon", &detected), "I1");
    detected._GetAt("INF_FILE_NAME")->SetValue(CString(""));
    EXPECT_EQ(Icon("Net Equipment Icon", &detected), "I2");

    std::unique_ptr<CAppParamGroup> pDevice(MakeDevice("D", "EQUIPMENT_PROFILE_EIP", 5, "EQUIP_SERVER"));
    // A device that has neither STATE_FOR_DIAG nor EQUIPMENT STATE gets index 0.
    EXPECT_EQ(Icon("Equipment Icon Diag", pDevice.get()), "I0") << "neither state";
    pDevice->SetAt("STATE_FOR_DIAG", new CAppParamNumeric())->SetValue(static_cast<ULONG>(3));
    pDevice->SetAt("EQUIPMENT STATE", new CAppParamNumeric())->SetValue(static_cast<ULONG>(0));
    // Diagnostic state 3 is ignored while the equipment state is 0.
    EXPECT_EQ(Icon("Equipment Icon Diag", pDevice.get()), "I0") << "not in use";
    pDevice->SetValue("EQUIPMENT STATE", static_cast<ULONG>(1));
    // With equipment state 1 the diagnostic state 3 is used directly as the index, giving I3.
    EXPECT_EQ(Icon("Equipment Icon Diag", pDevice.get()), "I3");
    // The no-board value in the board number brings the icon back to index 0 despite both states.
    pDevice->SetValue("KESTRANE NUMBER", static_cast<ULONG>(KESTRANE_NONE));
    EXPECT_EQ(Icon("Equipment Icon Diag", pDevice.get()), "I0") << "no board number";

    CAppParamGroup module("Module");
    // A module without STATE_FOR_DIAG gets index 0; with state 2 it gets I2, the state as index.
    EXPECT_EQ(Icon("Module Icon", &module), "I0");
    module.SetAt("STATE_FOR_DIAG", new CAppParamNumeric())->SetValue(static_cast<ULONG>(2));
    EXPECT_EQ(Icon("Module Icon", &module), "I2");

    // A fifth name is an empty slot's: a slot without an EDS file, whatever its state.
    pIcons = AddList(ProfileOf(pResources, "SLOT_ICONS"), "LIST", {"I0", "I1", "I2", "I3", "EMPTY"});
    // With the five names of SLOT_ICONS, a module with no file name parameter gets the fifth name,
    // although its state is 2.
    EXPECT_EQ(Icon("Module Icon", &module), "EMPTY") << "no file name";
    module.SetAt("INF_FILE_NAME", new CAppParamValue("File"))->SetValue(CString(""));
    // An empty file name counts the same as a missing one; only "m.eds" brings back the state's
    // icon.
    EXPECT_EQ(Icon("Module Icon", &module), "EMPTY") << "empty file name";
    module.SetValue("INF_FILE_NAME", CString("m.eds"));
    EXPECT_EQ(Icon("Module Icon", &module), "I2");
}

// Delete asks a yes/no question first; No changes nothing, and Yes removes the device together
// with its rack and module items from the tree.
TEST_F(TreeCommandsTest, DeleteAsksAndRemovesTheRackItemsFirst)
{
    CAppParamGroup* pDevice = AddDevice("DEV", 1);
    AddRack(pDevice, {0, 2});
    Select("DEV");
    // The scripted answer for the next box; with IDNO the command returns FALSE.
    m_nBoxAnswer = IDNO;
    EXPECT_FALSE(Run(ID_CMD_DELETE));
    // Exactly one box with its text and type MB_YESNO is recorded.
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"Delete this device?"}));
    EXPECT_EQ(m_types, (std::vector<UINT>{MB_YESNO}));
    EXPECT_FALSE(IsModified()) << "No deletes nothing and changes nothing";
    EXPECT_NE(Child("DEV"), nullptr);

    // The dump before deleting contains the rack's module, so its absence afterwards shows the
    // rack items went too.
    const std::string strBefore = m_config.Dump();
    EXPECT_NE(strBefore.find("Module0"), std::string::npos) << strBefore;
    m_nBoxAnswer = IDYES;
    // With IDYES the device and everything under it leave both the parameters and the tree dump.
    EXPECT_TRUE(Run(ID_CMD_DELETE));
    EXPECT_TRUE(IsModified());
    EXPECT_EQ(Child("DEV"), nullptr);
    const std::string strAfter = m_config.Dump();
    EXPECT_EQ(strAfter.find("DEV"), std::string::npos) << strAfter;
    EXPECT_EQ(strAfter.find("Module0"), std::string::npos) << strAfter;
    // The tree reports no failed operation, which it would if rack items were handled after their
    // parent was gone.
    EXPECT_EQ(m_config.Tree().m_nFailures, 0);
}

// A copy's IP address is the TCPIP group's network part plus the next host number; each row sets
// the mask, the host number and the sheet answer, and checks the address and the host number
// after.
TEST_F(TreeCommandsTest, ACopyGetsAnAddressInTheModulesNetwork)
{
    AddDevice("DEV", 1);
    // Row fields: the four mask bytes, the host number to start from, the sheet answer (1 OK, 2
    // cancel), the expected address and the expected next host number.
    struct ST_CASE
    {
        std::vector<BYTE> mask;
        BYTE nHost;
        UINT nSheet;
        std::vector<int> address;
        int nNextHost;
    };
    const ST_CASE cases[] = {
        {{255, 255, 255, 0}, 1, 1, {192, 168, 1, 1}, 2},
        {{255, 255, 0, 0}, 1, 1, {192, 168, 0, 1}, 2},
        {{255, 255, 255, 0}, 255, 1, {192, 168, 1, 255}, 0},
        // The device's own host number (50) is passed over.
        {{255, 255, 255, 0}, 50, 1, {192, 168, 1, 51}, 52},
        // Cancelled: the copy goes, the host number stays.
        {{255, 255, 255, 0}, 7, 2, {}, 7},
    };
    for (const ST_CASE& c : cases) {
        CAppParamGroup* pTcpip = Child("TCPIP");
        // The mask is written into the TCPIP group's four-byte array before each row.
        dynamic_cast<CAppParamArray*>(pTcpip->_GetAt("GEN_IPMASK"))->SetData(c.mask.data(), 4);
        SetNextHostNumber(c.nHost);
        // The device is selected again each round, since the copy made in the round before was
        // selected and then removed.
        Select("DEV");
        const UINT nCount = Root()->GetCount();
        m_nSheetResult = c.nSheet;
        // Run returns TRUE only when the sheet is left with OK.
        EXPECT_EQ(Run(ID_CMD_COPY), c.nSheet == 1);
        EXPECT_EQ(GetNextHostNumber(), c.nNextHost);
        if (c.nSheet != 1) {
            EXPECT_EQ(Root()->GetCount(), nCount);
            continue;
        }
        // ASSERT, because LastChild is then taken to be the new copy.
        ASSERT_EQ(Root()->GetCount(), nCount + 1);
        CAppParamGroup* pCopy = LastChild();
        EXPECT_EQ(Address(pCopy), c.address);
        // The copy is placed under the TCPIP group, not as a device of the original's own
        // reference.
        EXPECT_EQ(pCopy->GetRef(), "TCPIP");
        // The copy is removed so the next row starts from the same devices and the same child
        // count.
        GetUserConfigLink()->RemoveNode(pCopy);
    }
}

// A copy's rack and modules get new keys numbered from the root's auto index; the numbers are
// drawn before the sheet opens, so a cancel still uses them up.
TEST_F(TreeCommandsTest, ACopysRackTakesKeysFromTheRootsIndexAndCancelRemovesIt)
{
    CAppParamGroup* pDevice = AddDevice("DEV", 1);
    AddRack(pDevice, {0, 2});
    Select("DEV");
    // The index before the copy; a cancel must not give these numbers back.
    DWORD dwIndex = Root()->GetAutoIndex();
    m_nSheetResult = 2;
    EXPECT_FALSE(Run(ID_CMD_COPY));
    // With Cancel the copy is removed again: the root holds its two fixed children and DEV, and
    // the host number stays 1.
    EXPECT_EQ(Root()->GetCount(), 3u) << "the cancelled copy is gone";
    EXPECT_EQ(GetNextHostNumber(), 1);
    // Three numbers at least were taken, one for the rack and one for each of its two modules.
    EXPECT_GE(Root()->GetAutoIndex(), dwIndex + 3) << "the rack and two modules were renamed before the sheet";

    m_nSheetResult = 1;
    Select("DEV");
    // The index just before the successful copy, used to compute the keys the copy must have.
    dwIndex = Root()->GetAutoIndex();
    ASSERT_TRUE(Run(ID_CMD_COPY));
    CAppParamGroup* pCopy = LastChild();
    ASSERT_NE(pCopy, pDevice);
    // With index 12, say, the rack's key is GRP_CHASSISMODULE_12 and its modules are GRP_MODULE_13
    // and GRP_MODULE_14, in that order.
    const std::string strRack = "GRP_CHASSISMODULE_" + std::to_string(dwIndex);
    CAppParam* pRack = pCopy->_GetAt(strRack.c_str());
    ASSERT_NE(pRack, nullptr);
    std::vector<std::string> keys;
    POSITION pos = pRack->GetGroup()->GetStartPosition();
    while (pos != nullptr)
        keys.emplace_back(pRack->GetGroup()->GetNextPtr(pos)->GetKey().GetString());
    EXPECT_EQ(keys, (std::vector<std::string>{"GRP_MODULE_" + std::to_string(dwIndex + 1),
                                              "GRP_MODULE_" + std::to_string(dwIndex + 2)}));
    // The module is found by its new key, so the rack's map was re-keyed and not only the names
    // changed.
    EXPECT_NE(pRack->GetGroup()->_GetAt(keys[0].c_str()), nullptr) << "found under its new key";
    // One copy from host number 1 moves the next number to 2.
    EXPECT_EQ(GetNextHostNumber(), 2);
    // A device with a rack has its copy's sheet opened in mode 0, as the library's racked entry
    // is.
    EXPECT_EQ(m_sheets.back(), "DEV mode 0");
}

// A copy command offered on a node whose profile has no node rule removes the half-made copy
// again, without a sheet, a new host number or a tree failure.
TEST_F(TreeCommandsTest, ACopyWithoutANodeRuleIsRemovedAgain)
{
    AddDevice("BARE", 1, {192, 168, 1, 50}, "GENERIC NODE");
    // Only the copy command is added to the GENERIC NODE profile, so the command is offered while
    // the node rule is absent.
    AddEntry(ProfileOf(GetUserConfigLink()->GetResources(), "GENERIC NODE"), "SYS_CMD_COPY", "Rule Command Copy");
    Select("BARE");
    EXPECT_FALSE(Run(ID_CMD_COPY));
    // Three children: the two fixed ones and BARE, so no copy was left.
    EXPECT_EQ(Root()->GetCount(), 3u);
    EXPECT_TRUE(m_sheets.empty());
    EXPECT_EQ(GetNextHostNumber(), 1);
    EXPECT_EQ(m_config.Tree().m_nFailures, 0);
}

// An ISO device's copy keeps the original's address and goes under EQUIP_SERVER_ISO; a slave's
// copy is changed into a server under TCPIP.
TEST_F(TreeCommandsTest, AnIsoCopyKeepsItsAddressAndASlavesCopyBecomesAServer)
{
    CAppParamGroup* pIso = AddDevice("ISO", 1, {10, 0, 0, 9});
    // The NETWORK_TYPE value ISO is what sends the copy down the ISO path.
    pIso->SetAt("NETWORK_TYPE", new CAppParamValue("ISO"));
    Select("ISO");
    ASSERT_TRUE(Run(ID_CMD_COPY));
    EXPECT_EQ(LastChild()->GetRef(), "EQUIP_SERVER_ISO");
    EXPECT_EQ(Address(LastChild()), (std::vector<int>{10, 0, 0, 9}));
    EXPECT_EQ(GetNextHostNumber(), 10) << "past the copy's own address";

    CAppParamGroup* pSlave = AddDevice("SLAVE", 3, {10, 0, 0, 20}, "SLAVE_EIP");
    // The slave gets flag 0x40, which its copy must not keep.
    pSlave->ModifyFlags(0, 0x40);
    pSlave->SetAt("EQUIPMENT STATE", new CAppParamNumeric())->SetValue(static_cast<ULONG>(0));
    Select("SLAVE");
    // Sheets are cleared so only the slave copy's sheet is compared below.
    m_sheets.clear();
    ASSERT_TRUE(Run(ID_CMD_COPY));
    CAppParamGroup* pCopy = LastChild();
    ASSERT_NE(pCopy, pSlave);
    EXPECT_FALSE(pCopy->IsFlagsEnable(0x40));
    EXPECT_EQ(pCopy->GetRef(), "TCPIP");
    UINT nState = 0;
    pCopy->GetValue("EQUIPMENT STATE", nState);
    // The copy's EQUIPMENT STATE is 1 although the slave's was 0.
    EXPECT_EQ(nState, 1u);
    EXPECT_EQ(Address(pCopy), (std::vector<int>{10, 0, 0, 20}));
    EXPECT_EQ(m_sheets, (std::vector<std::string>{"SLAVE mode 1"}));
    EXPECT_EQ(GetNextHostNumber(), 10);
}

// The options sheet writes the three insert options to the library's option.ini only on OK,
// replacing existing values and leaving other keys and sections as they were.
TEST_F(TreeCommandsTest, OptionsOkWritesTheInsertOptionsInOneGoAndCancelNothing)
{
    // The globals own it.
    auto* pOptions = new CAppParamGroup("Display");
    pOptions->SetKey("DISPLAY_OPTIONS");
    // Three option values; each is expected in the [Option] section after OK.
    const std::pair<const char*, UINT> values[] = {{"DISPLAY_NOT_INSERTED", 1}, {"DISPLAY_ASK_INSERT", 0}, {"STORE_INSERT", 2}};
    for (const auto& [pszKey, nValue] : values)
        pOptions->SetAt(pszKey, new CAppParamValue(pszKey))->SetValue(nValue);
    SetDisplayOptions(pOptions);
    // The sheet handler captures nSheet by reference, so changing it later changes the answer of
    // the next sheet.
    UINT nSheet = 2;
    CAppResources::ST_SHEET_HANDLERS handlers;
    handlers.onProperties = [&](CAppResources*, CAppParam*, CAppSheet*) -> UINT { return nSheet; };
    CAppResources::SetSheetHandlers(handlers);
    const std::string strIni = Folder("library") + "/option.ini";
    // The file already holds STORE_INSERT=9, a Choice key and an [Other] section, so the test can
    // see what gets replaced and what stays.
    WriteFile(strIni, "[Option]\r\nChoice=2\r\nSTORE_INSERT=9\r\n[Other]\r\nX=1\r\n");

    // With Cancel the command still succeeds, but the file is byte for byte the same and nothing
    // is modified.
    EXPECT_TRUE(Run(ID_CMD_OPTION));
    EXPECT_FALSE(IsModified());
    EXPECT_EQ(CTempDir::ReadText(strIni), "[Option]\r\nChoice=2\r\nSTORE_INSERT=9\r\n[Other]\r\nX=1\r\n");

    nSheet = 1;
    // With OK the configuration counts as modified and each option is in the file.
    EXPECT_TRUE(Run(ID_CMD_OPTION));
    EXPECT_TRUE(IsModified());
    for (const auto& [pszKey, nValue] : values)
        EXPECT_EQ(GetPrivateProfileInt("Option", pszKey, 99, strIni.c_str()), nValue) << pszKey;
    EXPECT_EQ(GetPrivateProfileInt("Option", "Choice", 99, strIni.c_str()), 2u) << "other options stay";
    EXPECT_EQ(GetPrivateProfileInt("Other", "X", 99, strIni.c_str()), 1u);
}

// GetFileFilter copies the filter text with its terminating zero and never writes past the size it
// is given, cutting the text when short.
TEST_F(TreeCommandsTest, TheFileFilterReachesTheBufferWithItsZeroAndNeverMore)
{
    auto pAdd = Create<CBaseRuleCommandAdd>("Command Add EDS");
    char szBuffer[40];
    // The buffer is filled with 'x' first so any byte the call writes can be seen.
    std::memset(szBuffer, 'x', sizeof(szBuffer));
    EXPECT_EQ(pAdd->GetFileFilter(szBuffer, sizeof(szBuffer)), szBuffer);
    // The text is 23 characters; with its zero that makes 24 bytes, and byte 24 must still be 'x'.
    EXPECT_EQ(std::memcmp(szBuffer, "PROFIBUS (*.eds)|*.eds|\0", 24), 0);
    EXPECT_EQ(szBuffer[24], 'x');
    std::memset(szBuffer, 'x', sizeof(szBuffer));
    // With size 10 the call writes 9 characters and a zero at index 9, leaving byte 10 untouched.
    pAdd->GetFileFilter(szBuffer, 10);
    EXPECT_STREQ(szBuffer, "PROFIBUS ");
    EXPECT_EQ(szBuffer[10], 'x');
    SetExecuteMode(0);
    // Add EDS succeeds with a null link in both modes, as it never uses the window.
    EXPECT_TRUE(pAdd->Execute(nullptr));
    SetExecuteMode(1);
    EXPECT_TRUE(pAdd->Execute(nullptr));
}

// Filling a new device from a detected one copies its address and MAC, lowercases its name for
// NET_HOST and picks a board number: the last address byte if free, else the next free one, else a
// refusal box.
TEST_F(TreeCommandsTest, ADetectedDeviceGetsItsAddressAndABoardNumber)
{
    CAppParamGroup* pDetected = AddDetected("NET_EQUIP_1", "Station", "a.eds", {192, 168, 1, 7});
    GetUserConfigLink()->OnUserActive();
    GetNetConfigLink()->OnUserActive();
    CProbeInsertNet probe;
    // The address byte is a free number: it becomes the board number, AUTOLINK as built.
    auto pNew = Model();
    ASSERT_TRUE(probe.Fill(pDetected, pNew.get()));
    EXPECT_EQ(Address(pNew.get()), (std::vector<int>{192, 168, 1, 7}));
    EXPECT_EQ(Address(pNew.get(), "NET_MAC_ADDRESS"), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    UINT nNumber = 0;
    long nAutoLink = -1;
    pNew->GetValue("KESTRANE NUMBER", nNumber);
    pNew->GetValue("AUTOLINK", nAutoLink);
    EXPECT_EQ(nNumber, 7u);
    EXPECT_EQ(nAutoLink, 5);
    CString strHost;
    pNew->GetValue("NET_HOST", strHost);
    // The name "Station" is stored in lowercase as the host name.
    EXPECT_EQ(strHost, "station");

    // Taken by another server: the next free number and AUTOLINK 0.
    AddDevice("SEVEN", 7, {10, 0, 0, 1});
    // A fresh model is used each time so that nothing from the previous fill remains.
    pNew = Model();
    ASSERT_TRUE(probe.Fill(pDetected, pNew.get()));
    pNew->GetValue("KESTRANE NUMBER", nNumber);
    pNew->GetValue("AUTOLINK", nAutoLink);
    // Number 7 now belongs to SEVEN, so the lowest free number, 1, is taken and AUTOLINK is 0.
    EXPECT_EQ(nNumber, 1u);
    EXPECT_EQ(nAutoLink, 0);

    // No number left: refused with its box.
    for (UINT n = 1; n <= 8; ++n)
        if (n != 7)
            AddDevice(("FULL" + std::to_string(n)).c_str(), n, {10, 0, 1, static_cast<BYTE>(n)});
    pNew = Model();
    // The fill is refused with one box of type 0, and the next host number stays 1.
    EXPECT_FALSE(probe.Fill(pDetected, pNew.get()));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], "Impossible to insert this device in the configuration: the maximum number of configured "
                          "device is reached.");
    EXPECT_EQ(m_types, (std::vector<UINT>{0}));
    EXPECT_EQ(GetNextHostNumber(), 1);

    // An address of fewer than four bytes counts as missing.
    dynamic_cast<CAppParamArray*>(pDetected->_GetAt("NET_IPADDR"))->SetData("\xC0\xA8\x01", 3);
    pNew = Model();
    EXPECT_FALSE(probe.Fill(pDetected, pNew.get()));
}

// Copying a detected device whose address a configured server already has asks to replace it; No
// keeps all, Yes with Cancel restores the old device exactly, and Yes with OK replaces it.
TEST_F(TreeCommandsTest, ReplacingAServerAsksAndACancelledPasteBringsItBack)
{
    AddDetected("NET_EQUIP_1", "Station", "a.eds", {192, 168, 1, 7});
    CAppParamGroup* pOld = AddDevice("OLD", 3, {192, 168, 1, 7});
    // AUTOLINK is set on the old device so its full state can be compared after the restore.
    pOld->SetValue("AUTOLINK", static_cast<long>(1));
    GetUserConfigLink()->OnUserActive();
    // The dump before any attempt; the restored tree must print exactly the same.
    const std::string strTree = m_config.Dump();

    m_nBoxAnswer = IDNO;
    EXPECT_FALSE(RunNet(ID_CMD_COPY, "NET_EQUIP_1"));
    // The box shows the address with three-digit bytes, and only one box is asked.
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"Replace device with IP address  192.168.001.007 ?"}));
    EXPECT_EQ(m_types, (std::vector<UINT>{0x24}));
    EXPECT_EQ(Child("OLD"), pOld);
    EXPECT_TRUE(m_sheets.empty());

    // Yes, then Cancel in the new device's sheet: the old device is back as it was.
    m_nBoxAnswer = IDYES;
    m_nSheetResult = 2;
    // The command returns TRUE with Yes even when the new device's sheet is then cancelled.
    EXPECT_TRUE(RunNet(ID_CMD_COPY, "NET_EQUIP_1"));
    EXPECT_EQ(m_sheets, (std::vector<std::string>{"a.eds mode 1"}));
    CAppParamGroup* pBack = Child("OLD");
    ASSERT_NE(pBack, nullptr);
    UINT nNumber = 0;
    pBack->GetValue("KESTRANE NUMBER", nNumber);
    // The device that comes back keeps its board number 3, its address and a tree item.
    EXPECT_EQ(nNumber, 3u);
    EXPECT_EQ(Address(pBack), (std::vector<int>{192, 168, 1, 7}));
    EXPECT_NE(GetUserConfigLink()->GetTreeNode()->FindItem(pBack), nullptr);
    EXPECT_EQ(m_config.Dump(), strTree);
    // Three children again, so no new device is left behind.
    EXPECT_EQ(Root()->GetCount(), 3u);

    // Yes and OK: the new device replaces it; the next host number does not move.
    m_nSheetResult = 1;
    EXPECT_TRUE(RunNet(ID_CMD_COPY, "NET_EQUIP_1"));
    EXPECT_EQ(Child("OLD"), nullptr);
    CAppParamGroup* pNew = LastChild();
    EXPECT_EQ(pNew->GetName(nullptr), "a.eds");
    pNew->GetValue("KESTRANE NUMBER", nNumber);
    // The new device takes the detected address's byte 7 as its number, goes under TCPIP, and the
    // next host number stays 1 because the address came from the network.
    EXPECT_EQ(nNumber, 7u);
    EXPECT_EQ(pNew->GetRef(), "TCPIP");
    EXPECT_EQ(GetNextHostNumber(), 1);
}

// The old device, put back after a cancelled replacement, keeps its place among its siblings in
// the tree.
TEST_F(TreeCommandsTest, ACancelledReplacementPutsTheDeviceBackInItsPlaceInTheTree)
{
    AddDetected("NET_EQUIP_1", "Station", "a.eds", {192, 168, 1, 7});
    AddDevice("OLD", 3, {192, 168, 1, 7});
    AddDevice("ZED", 5, {192, 168, 1, 9});
    GetUserConfigLink()->OnUserActive();
    CTreeCtrl& tree = m_config.Tree();
    // Collects the labels of all items under OLD's parent item, in tree order; empty if OLD has no
    // item.
    auto siblings = [&] {
        std::vector<std::string> labels;
        HTREEITEM hItem = GetUserConfigLink()->GetTreeNode()->FindItem(CString("OLD"));
        for (HTREEITEM h = hItem != nullptr ? tree.GetChildItem(tree.GetParentItem(hItem)) : nullptr; h != nullptr;
             h = tree.GetNextSiblingItem(h))
            labels.emplace_back(tree.GetItemText(h).GetString());
        return labels;
    };
    const std::vector<std::string> before = siblings();
    // Before the attempt the parent holds two items, OLD and ZED.
    ASSERT_EQ(before.size(), 2u);
    m_nBoxAnswer = IDYES;
    m_nSheetResult = 2;
    EXPECT_TRUE(RunNet(ID_CMD_COPY, "NET_EQUIP_1"));
    // After Yes and Cancel the labels and their order are as before.
    EXPECT_EQ(siblings(), before);
}

// A detected device with no usable EDS name is inserted from the generic EDS, but a modular one is
// refused; queries load nothing.
TEST_F(TreeCommandsTest, WithoutAnEdsNameTheGenericEdsServesUnlessModular)
{
    AddDetected("NET_EQUIP_1", "Station", "", {192, 168, 1, 9});
    CAppParamGroup* pModular = AddDetected("NET_EQUIP_2", "Rack", "", {192, 168, 1, 10});
    // A NET_CHASSIS group under the detected device is what makes it modular.
    pModular->SetAt("NET_CHASSIS", new CAppParamGroup("Chassis"));
    // A path is no library file name: the generic EDS too.
    AddDetected("NET_EQUIP_3", "Pathed", "../x.eds", {192, 168, 1, 11});
    SetExecuteMode(0);
    EXPECT_TRUE(RunNet(ID_CMD_COPY, "NET_EQUIP_1"));
    // In query mode the plain device is available and the modular one is not; polling turns off
    // the plain one too.
    EXPECT_FALSE(RunNet(ID_CMD_COPY, "NET_EQUIP_2"));
    SetDiagnosticMode(TRUE);
    EXPECT_FALSE(RunNet(ID_CMD_COPY, "NET_EQUIP_1"));
    SetDiagnosticMode(FALSE);
    SetExecuteMode(1);
    // g_loaded lists the EDS files loaded; the queries above must have added none.
    EXPECT_TRUE(g_loaded.empty()) << "queries build nothing";
    EXPECT_TRUE(RunNet(ID_CMD_COPY, "NET_EQUIP_1"));
    EXPECT_TRUE(RunNet(ID_CMD_COPY, "NET_EQUIP_3"));
    // Both the empty name and the path fall back to the generic file, one load each, and the
    // sheets name the device with "(from Generic EDS)".
    EXPECT_EQ(g_loaded, (std::vector<std::string>{"QNGeneric.eds", "QNGeneric.eds"}));
    EXPECT_EQ(m_sheets, (std::vector<std::string>{"Station (from Generic EDS) mode 1", "Pathed (from Generic EDS) mode 1"}));
}

// Import asks before replacing the configured devices with the detected ones; devices without a
// delete rule in their profile stay, and the execute mode flag is what it was afterwards.
TEST_F(TreeCommandsTest, ImportReplacesTheDevicesAndLeavesTheFlag)
{
    AddDetected("NET_EQUIP_1", "One", "a.eds", {192, 168, 1, 21});
    AddDetected("NET_EQUIP_2", "Two", "b.eds", {192, 168, 1, 22});
    AddDevice("OLD", 3, {192, 168, 1, 3});
    AddDevice("SLAVE", 4, {192, 168, 1, 4}, "SLAVE_EIP");
    AddDevice("KEPT", 5, {192, 168, 1, 5}, "GENERIC NODE");
    GetUserConfigLink()->OnUserActive();
    SetExecuteMode(0);
    // In query mode the import is available.
    EXPECT_TRUE(RunNet(ID_CMD_IMPORT, nullptr));
    SetExecuteMode(1);

    m_nBoxAnswer = IDNO;
    // With No the command returns TRUE but the configuration is untouched and not modified.
    EXPECT_TRUE(RunNet(ID_CMD_IMPORT, nullptr));
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"Do you want to replace your configuration by the network devices list ?"}));
    EXPECT_NE(Child("OLD"), nullptr);
    EXPECT_FALSE(IsModified());

    m_nBoxAnswer = IDYES;
    EXPECT_TRUE(RunNet(ID_CMD_IMPORT, nullptr));
    EXPECT_EQ(Child("OLD"), nullptr);
    EXPECT_NE(Child("SLAVE"), nullptr);
    // KEPT is of the GENERIC NODE profile and SLAVE of SLAVE_EIP; both outlive the clearing while
    // OLD goes.
    EXPECT_NE(Child("KEPT"), nullptr) << "no delete rule in its profile";
    EXPECT_TRUE(m_sheets.empty()) << "pasted without sheets";
    std::vector<std::string> names;
    POSITION pos = Root()->GetStartPosition();
    while (pos != nullptr)
        names.emplace_back(Root()->GetNextPtr(pos)->GetName(nullptr).GetString());
    // The two fixed children come first, then the devices kept, then the two detected devices
    // pasted in their order.
    EXPECT_EQ(names, (std::vector<std::string>{"Module", "ISO servers", "SLAVE", "KEPT", "a.eds", "b.eds"}));
    EXPECT_EQ(IsExecuteMode(), 1u);

    // The flag goes back also when the clearing fails half way (a device without a tree item).
    AddDevice("NOITEM", 6, {192, 168, 1, 6});
    auto pImport = Create<CUserRuleCommandImportNetwork>("Command Network Import");
    SetExecuteMode(0);
    // The throw must still leave the execute mode flag at 0, the value it had when the clearing
    // started.
    EXPECT_THROW(pImport->ClearConfigurationDevices(), CAppException);
    EXPECT_EQ(IsExecuteMode(), 0u);
    SetExecuteMode(1);
}

// A chassis item lists its modules by slot, only those with a slot inside the chassis, and the
// label update finds the chassis item while keeping it expanded or collapsed.
TEST_F(TreeCommandsTest, AChassisShowsItsModulesInSlotOrderAndKeepsItsState)
{
    CAppParamGroup* pDevice = AddDevice("DEV", 1);
    // The modules are given as 2 then 0; the dump below must list slot 0 first.
    CAppParamGroup* pRack = AddRack(pDevice, {2, 0});
    // A module past the last slot and one without a slot get no item.
    pRack->SetAt("GRP_MODULE_S5", new CAppParamGroup("Module5"))->SetAt("INDEX_SLOT", new CAppParamNumeric())->SetValue(
        static_cast<ULONG>(5));
    // A module with no INDEX_SLOT; like the one at slot 5 it must get no item.
    pRack->SetAt("GRP_MODULE_NONE", new CAppParamGroup("NoSlot"));
    // An empty file name on the rack and modules gives the "EDS not found" labels in the dump.
    pRack->SetAt("INF_FILE_NAME", new CAppParamValue("File"))->SetValue(CString(""));
    GetUserConfigLink()->OnUserActive();
    std::string strTree = m_config.Dump();
    EXPECT_NE(strTree.find("Rack EDS not found\n      [0]  Module0 EDS not found\n      [2]  Module2 EDS not found\n"),
              std::string::npos)
        << strTree;
    EXPECT_EQ(strTree.find("Module5"), std::string::npos);
    EXPECT_EQ(strTree.find("NoSlot"), std::string::npos);

    CAppCtrlTreeViewNode* pTreeNode = GetUserConfigLink()->GetTreeNode();
    auto Expanded = [&] {
        HTREEITEM h = pTreeNode->FindItem(pRack);
        return (m_config.Tree().GetItemState(h, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    };
    // For each state the chassis is set, the labels are updated, and the item must be found and
    // keep that state.
    for (BOOL bExpand : {TRUE, FALSE}) {
        pTreeNode->Expand(pTreeNode->FindItem(pRack), bExpand ? TVE_EXPAND : TVE_COLLAPSE);
        HTREEITEM hChassis = nullptr;
        UpdateChassisModuleLabels(pDevice, hChassis);
        EXPECT_EQ(hChassis, pTreeNode->FindItem(pRack));
        EXPECT_EQ(Expanded(), bExpand != FALSE);
    }
    // A device without a rack leaves the variable alone.
    HTREEITEM hUntouched = TVI_ROOT;
    UpdateChassisModuleLabels(AddDevice("PLAIN", 2), hUntouched);
    EXPECT_EQ(hUntouched, TVI_ROOT);
}

// CompareModulesBySlot orders modules by their item data's slot: -1 or 1 between slots, 1 for
// equal slots, and 0 when a slot or an item cannot be found.
TEST_F(TreeCommandsTest, ModulesCompareBySlotAndEqualSlotsAnswerOne)
{
    CAppParamGroup* pDevice = AddDevice("DEV", 1);
    CAppParamGroup* pRack = AddRack(pDevice, {1, 3});
    GetUserConfigLink()->OnUserActive();
    CAppCtrlTreeViewNode* pTreeNode = GetUserConfigLink()->GetTreeNode();
    // The item data of a slot's tree item, which is what the compare function receives.
    auto Data = [&](const char* pszKey) {
        return static_cast<LPARAM>(m_config.Tree().GetItemData(pTreeNode->FindItem(pRack->_GetAt(pszKey))));
    };
    const LPARAM l1 = Data("GRP_MODULE_S1");
    const LPARAM l3 = Data("GRP_MODULE_S3");
    EXPECT_EQ(CompareModulesBySlot(l1, l3, 0), -1);
    EXPECT_EQ(CompareModulesBySlot(l3, l1, 0), 1);
    // Equal slots answer 1, not 0.
    EXPECT_EQ(CompareModulesBySlot(l1, l1, 0), 1);
    pRack->_GetAt("GRP_MODULE_S3")->GetGroup()->RemoveParam("INDEX_SLOT");
    // Once slot 3's module has no INDEX_SLOT the pair cannot be ordered and 0 is returned.
    EXPECT_EQ(CompareModulesBySlot(l1, l3, 0), 0);
    EXPECT_EQ(CompareModulesBySlot(12345, l3, 0), 0) << "data of no item of the tree";
}

// The chassis rule is read-only and does not sort after its sheet; a rack EDS that cannot be
// analysed stops the sheet with a box, and a module's sheet removes IS_MODULAR from the module and
// its device.
TEST_F(TreeCommandsTest, TheChassisRuleIsReadOnlyAndReportsAnAnalysisFailure)
{
    CAppParamGroup* pDevice = AddDevice("DEV", 1);
    CAppParamGroup* pRack = AddRack(pDevice, {0});
    pRack->SetAt("INF_FILE_NAME", new CAppParamValue("File"))->SetValue(CString("missing.eds"));
    auto pChassis = Create<CBaseRuleNodeManagement>("Add Sub Node Chassis");
    EXPECT_TRUE(pChassis->IsReadOnly());
    EXPECT_FALSE(pChassis->SortAfterProperties());
    // No device library here: the analysis fails and no sheet opens.
    EXPECT_FALSE(pChassis->BeforeProperties(pRack));
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"Error analyzing file missing.eds."}));
    EXPECT_EQ(pRack->GetName(nullptr), "Rack");

    // A module's sheet leaves no IS_MODULAR behind when the library names its sections.
    CAppParamGroup* pModule = pRack->_GetAt("GRP_MODULE_S0")->GetGroup();
    for (CAppParamGroup* pNode : {pDevice, pModule})
        pNode->SetAt("IS_MODULAR", new CAppParamValue("Modular"));
    // A KEY_EDS_LIST_FULL group in the library is the condition for the IS_MODULAR removal below.
    GetEquipListLink()->GetConfigRoot()->SetAt("KEY_EDS_LIST_FULL", new CAppParamGroup("List"));
    GetUserConfigLink()->OnUserActive();
    auto pModuleRule = Create<CBaseRuleNodeManagement>("Module Node Management");
    // Result 1 stands for OK; after it neither node keeps IS_MODULAR and the module is the
    // selected node.
    pModuleRule->AfterProperties(pModule, 1);
    EXPECT_EQ(pDevice->_GetAt("IS_MODULAR"), nullptr);
    EXPECT_EQ(pModule->_GetAt("IS_MODULAR"), nullptr);
    EXPECT_EQ(GetUserConfigLink()->GetTreeNode()->GetParam(nullptr), pModule) << "selected";
}

// SortExpand expands the TCPIP and CHANNEL items and sorts the devices by name, so ALPHA, added
// after ZED, prints first.
TEST_F(TreeCommandsTest, SortExpandOpensTheModuleAndChannelNodes)
{
    CAppParamGroup* pChannel = Root()->SetAt("CHANNEL", new CAppParamGroup("Channel"));
    // The channel's sub-group refers to CHANNEL, giving the channel item a child to expand.
    pChannel->SetAt("SUB", new CAppParamGroup("Sub"))->SetRef("CHANNEL");
    AddDevice("ZED", 2);
    AddDevice("ALPHA", 1);
    GetUserConfigLink()->OnUserActive();
    CAppCtrlTreeViewNode* pTreeNode = GetUserConfigLink()->GetTreeNode();
    auto pRule = Create<CBaseRuleSortExpandTree>("Sort Expand");
    pRule->SetTreeNode(pTreeNode);
    pRule->SortExpand();
    for (const char* pszKey : {"TCPIP", "CHANNEL"}) {
        const UINT nState = m_config.Tree().GetItemState(pTreeNode->FindItem(CString(pszKey)), TVIS_EXPANDED);
        EXPECT_NE(nState & TVIS_EXPANDED, 0u) << pszKey;
    }
    const std::string strTree = m_config.Dump();
    // Position in the dump stands for the tree order.
    EXPECT_LT(strTree.find("ALPHA"), strTree.find("ZED")) << strTree;
}

// Library entries are inserted under their entry name with their catalogue value and the
// remembered AUTOLINK, each taking the next host number and the next free board number, from one
// temporary model per EDS file.
TEST_F(TreeCommandsTest, ALibraryDeviceIsInsertedWithItsEntrysNameAndTheRememberedAutoLink)
{
    CAppParamGroup* pLibrary = GetEquipListLink()->GetConfigRoot();
    for (const auto& [pszKey, pszFile] : {std::pair{"PLAIN", "plain.eds"}, std::pair{"RACKED", "rack.eds"}}) {
        auto* pEntry = pLibrary->SetAt(pszKey, new CAppParamGroup((std::string("Entry ") + pszKey).c_str()));
        pEntry->SetAlias("EQUIPMENT_PROFILE_EIP");
        pEntry->SetAt("INF_FILE_NAME", new CAppParamValue("File"))->SetValue(CString(pszFile));
        pEntry->SetAt("INF_CATALOG", new CAppParamValue("Catalog"))->SetValue(CString("CAT-") + pszKey);
    }
    GetEquipListLink()->OnUserActive();
    GetUserConfigLink()->OnUserActive();
    // AUTOLINK 1 and host number 30 are set before both insertions.
    SetRememberedAutoLink(1);
    SetNextHostNumber(30);
    for (const char* pszKey : {"PLAIN", "RACKED"}) {
        m_library.Tree().SelectItem(GetEquipListLink()->GetTreeNode()->FindItem(CString(pszKey)));
        // Each entry is selected in the library tree and copied through the library window's
        // dispatch.
        ASSERT_TRUE(GetEquipListLink()->OnUserChange(ID_CMD_COPY)) << pszKey;
    }
    // The plain entry's sheet opens in mode 1 and the racked entry's in mode 0.
    EXPECT_EQ(m_sheets, (std::vector<std::string>{"Entry PLAIN mode 1", "Entry RACKED mode 0"}));
    CAppParamGroup* pNew = LastChild();
    CString strCatalog;
    long nAutoLink = 0;
    UINT nNumber = 0;
    pNew->GetValue("INF_CATALOG", strCatalog);
    pNew->GetValue("AUTOLINK", nAutoLink);
    pNew->GetValue("KESTRANE NUMBER", nNumber);
    EXPECT_EQ(strCatalog, "CAT-RACKED");
    EXPECT_EQ(nAutoLink, 1);
    EXPECT_EQ(nNumber, 2u) << "the next free number after the first insertion's";
    EXPECT_EQ(Address(pNew), (std::vector<int>{192, 168, 1, 31}));
    EXPECT_EQ(GetNextHostNumber(), 32);
    EXPECT_EQ(g_loaded, (std::vector<std::string>{"plain.eds", "rack.eds"})) << "one temporary model each";
}

// Parameter changes made in a library device's first sheet are kept under KEY_PARAMS_SAVED when
// the device's EDS sections are dropped after the sheet.
TEST_F(TreeCommandsTest, WhatALibraryDevicesFirstSheetChangesIsKeptWhenItsEdsDataIsReleased)
{
    CAppParamGroup* pLibrary = GetEquipListLink()->GetConfigRoot();
    auto* pEntry = pLibrary->SetAt("PARAMS", new CAppParamGroup("Entry PARAMS"));
    pEntry->SetAlias("EQUIPMENT_PROFILE_EIP");
    pEntry->SetAt("INF_FILE_NAME", new CAppParamValue("File"))->SetValue(CString("params.eds"));
    // The analysis's keyword list names the EDS sections that a release drops.
    auto* pSections = pLibrary->SetAt(KEY_EDS_LIST_FULL, new CAppParamGroup("Keywords"));
    // The keyword group names "Params" as an EDS section, so a release drops it from the device.
    pSections->SetAt("Params", new CAppParamNumeric("Params"))->SetValue(static_cast<long>(EN_READ_GROUP_START));
    GetEquipListLink()->OnUserActive();
    GetUserConfigLink()->OnUserActive();
    // The user changes the parameter in the new device's sheet and leaves it with OK.
    CNodeProperties::ST_HANDLERS handlers = m_sheetHandlers;
    // The sheet handler plays the user: it sets Param1 to 50 when the section is present, then
    // answers OK.
    handlers.showNodeSheet = [](CNodeProperties&, CAppParamGroup** ppNode, CAppResources*, int, HTREEITEM*,
                                HTREEITEM*) -> UINT {
        if (CAppParam* p = (*ppNode)->_GetAt("Params\\Param1"))
            p->SetValue(static_cast<ULONG>(50));
        return 1;
    };
    CNodeProperties::SetHandlers(handlers);
    m_library.Tree().SelectItem(GetEquipListLink()->GetTreeNode()->FindItem(CString("PARAMS")));
    ASSERT_TRUE(GetEquipListLink()->OnUserChange(ID_CMD_COPY));
    CAppParamGroup* pNew = LastChild();
    // The section is gone after the sheet, while its changed value is found under the saved key.
    EXPECT_EQ(pNew->_GetAt("Params"), nullptr) << "the device's EDS data is released after its sheet";
    ULONG nGain = 0;
    EXPECT_TRUE(pNew->GetValue(CString(KEY_PARAMS_SAVED) + "\\Param1", nGain));
    EXPECT_EQ(nGain, 50u) << "the changed parameter is kept for the next load";
}

// A copy of a device with no address, or made while the mask is missing, throws without leaving a
// copy, a sheet or a tree failure; Add Module refuses a slot outside any rack.
TEST_F(TreeCommandsTest, BrokenNodesEndInBadPointerWithoutChangingTheChannel)
{
    // A device without an address, a module without its rack's device, a rack missing from the root's module.
    CAppParamGroup* pDevice = AddDevice("DEV", 1);
    pDevice->RemoveParam("NET_IPADDR");
    CAppParamGroup* pOrphan = Root()->SetAt("LOOSE", new CAppParamGroup("Loose"));
    pOrphan->SetAlias("SLOT");
    Select("DEV");
    const UINT nCount = Root()->GetCount();
    // The throw leaves the child count and the host number as they were.
    EXPECT_THROW(Run(ID_CMD_COPY), CAppException);
    EXPECT_EQ(Root()->GetCount(), nCount);
    EXPECT_EQ(GetNextHostNumber(), 1);

    Select("LOOSE");
    // LOOSE has alias SLOT but lies directly under the root, so both the query and the run answer
    // FALSE.
    EXPECT_FALSE(Query(ID_CMD_ADD_MODULE)) << "a slot outside any rack";
    EXPECT_FALSE(Run(ID_CMD_ADD_MODULE));

    Child("TCPIP")->RemoveParam("GEN_IPMASK");
    AddDevice("SECOND", 2);
    Select("SECOND");
    EXPECT_THROW(Run(ID_CMD_COPY), CAppException);
    // One more child than before, which is SECOND itself, so the failed copy was not left.
    EXPECT_EQ(Root()->GetCount(), nCount + 1);
    EXPECT_TRUE(m_sheets.empty());
    EXPECT_EQ(m_config.Tree().m_nFailures, 0);
}

// A modular detected device whose chassis has no EDS name gets the generic chassis file, keeps the
// seen chassis name and is sized by its module count; without a rack in the new device the fill
// fails.
TEST_F(TreeCommandsTest, AModularDeviceWithoutChassisEdsGetsTheGenericChassisSizedByItsModules)
{
    CAppParamGroup* pDetected = AddDetected("NET_EQUIP_1", "Station", "a.eds", {192, 168, 1, 7});
    auto* pChassis = pDetected->SetAt("NET_CHASSIS", new CAppParamGroup("Seen chassis"));
    pChassis->SetRef("NET_EQUIP_1");
    pChassis->SetAt("INF_FILE_NAME", new CAppParamValue("File"))->SetValue(CString(""));
    for (const char* pszKey : {"M0", "M1", "M2"}) {
        auto* pModule = pChassis->SetAt(pszKey, new CAppParamGroup(pszKey));
        // Each module refers to the chassis under the detected device, the same reference the
        // network window uses to place it.
        pModule->SetRef("NET_EQUIP_1\\NET_CHASSIS");
        // A module no catalogue knows places nothing: its slot stays empty.
        pModule->SetAt("INF_FILE_NAME", new CAppParamValue("File"))->SetValue(CString("unknown.eds"));
    }
    GetUserConfigLink()->OnUserActive();
    GetNetConfigLink()->OnUserActive();
    // The detection shows the chassis and its modules under the device.
    GetNetConfigLink()->InsertNode(pChassis, nullptr);
    for (const char* pszKey : {"M0", "M1", "M2"})
        GetNetConfigLink()->InsertNode(pChassis->_GetAt(pszKey)->GetGroup(), nullptr);
    // The network dump shows the three modules indented under the chassis.
    ASSERT_NE(m_network.Dump().find("Seen chassis\n    M0\n    M1\n    M2"), std::string::npos) << m_network.Dump();

    auto pNew = Model();
    // The new model gets a rack for the chassis to go into.
    CAppParamGroup* pRack = AddShippedRack(pNew.get());
    CProbeInsertNet probe;
    EXPECT_TRUE(probe.Fill(pDetected, pNew.get()));
    CString strFile;
    pRack->GetValue("INF_FILE_NAME", strFile);
    EXPECT_EQ(strFile, "QNGenericChassis.eds");
    EXPECT_EQ(pRack->GetName(nullptr), "Seen chassis");
    UINT nSize = 0;
    EXPECT_TRUE(pRack->GetValue("ONLINE_CHASSIS_SIZE", nSize));
    // The size is 3, one slot for each detected module, and the host number stays 1.
    EXPECT_EQ(nSize, 3u);
    EXPECT_EQ(GetNextHostNumber(), 1);

    // Without a rack in the new device the chassis cannot be placed.
    auto pFlat = Model();
    EXPECT_FALSE(probe.Fill(pDetected, pFlat.get()));
}

// Catalogue widths decide how many slots each detected module marks as used; slots outside the
// chassis and modules with a connection slot mark nothing, and the remaining slots stay "[Empty]".
TEST_F(TreeCommandsTest, DetectedModulesMarkTheirSlotsWithinTheChassisOnly)
{
    // The library's module template and a catalogue of a wide, a misplaced and a huge module.
    CAppResources* pLibrary = GetEquipListLink()->GetResources();
    CAppParamGroup* pConst = ProfileOf(pLibrary, "SYS_CONST");
    auto* pTemplate = pConst->SetAt("GRP_MODULE", new CAppParamGroup("Module"));
    for (const char* pszKey : {"INF_FILE_NAME", "INF_CATALOG"})
        pTemplate->SetAt(pszKey, new CAppParamValue(pszKey))->SetValue(CString(""));
    CEdsCatalog& catalog = GetLibraryCatalog();
    // The library catalogue is created for this test and cleared at its end.
    catalog.Create();
    for (const auto& [pszFile, pszWidth, pszSlot] : {std::tuple{"wide.eds", "2", ""}, std::tuple{"far.eds", "1", "5"},
                                                     std::tuple{"huge.eds", "1000000", ""}}) {
        ST_CATALOG_ENTRY entry;
        entry.strFileName = pszFile;
        entry.nEdsType = 1;
        entry.bModular = true;
        entry.strWidth = pszWidth;
        // Only far.eds has a connection slot, "5"; the others have none.
        entry.bHasConnectionSlot = *pszSlot != '\0';
        entry.strConnectionSlot = pszSlot;
        ASSERT_TRUE(catalog.AddEntry(entry));
    }
    CAppParamGroup* pDetected = AddDetected("NET_EQUIP_1", "Station", "a.eds", {192, 168, 1, 7});
    auto* pChassis = pDetected->SetAt("NET_CHASSIS", new CAppParamGroup("Seen chassis"));
    pChassis->SetRef("NET_EQUIP_1");
    pChassis->SetAt("INF_FILE_NAME", new CAppParamValue("File"))->SetValue(CString("chassis.eds"));
    // Five modules in order M0 to M4: a two-wide module, one the catalogue does not know, the
    // misplaced one, the huge one and one with no file name.
    const char* const modules[] = {"wide.eds", "unknown.eds", "far.eds", "huge.eds", ""};
    GetUserConfigLink()->OnUserActive();
    GetNetConfigLink()->OnUserActive();
    GetNetConfigLink()->InsertNode(pChassis, nullptr);
    for (int i = 0; i < 5; ++i) {
        const std::string strKey = "M" + std::to_string(i);
        auto* pModule = pChassis->SetAt(strKey.c_str(), new CAppParamGroup(strKey.c_str()));
        pModule->SetRef("NET_EQUIP_1\\NET_CHASSIS");
        pModule->SetAt("INF_FILE_NAME", new CAppParamValue("File"))->SetValue(CString(modules[i]));
        GetNetConfigLink()->InsertNode(pModule, nullptr);
    }
    auto pNew = Model();
    CAppParamGroup* pRack = AddShippedRack(pNew.get());
    CProbeInsertNet probe;
    EXPECT_TRUE(probe.Fill(pDetected, pNew.get()));
    std::vector<UINT> empty;
    POSITION pos = pRack->GetStartPosition();
    while (pos != nullptr) {
        CAppParamGroup* pModule = pRack->GetNextPtr(pos)->GetGroup();
        UINT nSlot = 0;
        // A slot counts as empty if its module is named "[Empty]" and has an INDEX_SLOT.
        if (pModule != nullptr && pModule->GetName(nullptr) == "[Empty]" && pModule->GetValue("INDEX_SLOT", nSlot))
            empty.push_back(nSlot);
    }
    // Slots 0-1 the wide module's, 3-4 the huge one's (cut at the chassis); the misplaced one marks nothing.
    EXPECT_EQ(empty, (std::vector<UINT>{2}));
    CString strFile;
    pRack->GetValue("INF_FILE_NAME", strFile);
    // With the chassis file named, the rack keeps chassis.eds and gets no ONLINE_CHASSIS_SIZE.
    EXPECT_EQ(strFile, "chassis.eds");
    EXPECT_EQ(pRack->_GetAt("ONLINE_CHASSIS_SIZE"), nullptr);
    catalog.Clear();
}
