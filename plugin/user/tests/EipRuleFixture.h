// A channel for the EtherNet/IP device rule: remote devices with explicit messaging,
// local slaves with assemblies and configured connections, built in code; a
// connection's display group starts from the installed connection template.
#pragma once

#include "MasterRuleFixture.h"

#include "edscore/EdsServices.h"
#include "edscore/ToolEIP.h"
#include "edscore/UserParamConnection.h"
#include "user/UserRuleCnfEtherNetIP.h"

#include "platform/Format.h"

#include "link/ShippedDescription.h"

#include <memory>

// Each test gets a channel rule named EQUIPMENT_EIP with I/O alignment 2, and EDS output goes to
// m_output. TearDown restores the saved services before the base fixture tears down.
class EipRuleTest : public MasterRuleFixture
{
protected:
    void SetUp() override
    {
        MasterRuleFixture::SetUp();
        NameRule(m_res, "EQUIPMENT_EIP", "EtherNetIP Cnf");
        SetIoAlignment(2);
        // A copy of the current services is saved before any change, so TearDown can put back
        // exactly what was there.
        m_savedServices = GetEdsServices();
        ST_EDS_SERVICES services = m_savedServices;
        services.pOutput = &m_output;
        SetEdsServices(services);
    }
    void TearDown() override
    {
        SetEdsServices(m_savedServices);
        MasterRuleFixture::TearDown();
    }

    // These are the defaults for one configured connection; tests override single fields.
    struct ST_CONN
    {
        const char* pszName = "Conn1";
        DWORD dwParams = 0x0405;    // fixed sizes, O->T 32-bit header, T->O modeless
        DWORD dwTransport = 0x2;    // class 1
        // The path is written as hex byte text.
        const char* pszPath = "20 04 24 96 2C 64 2C 65";
        LONG nInput = 10;
        LONG nOutput = 6;
        LONG nKeying = 4;
    };

    // A configured connection of the device and its display group.
    CAppParamGroup* AddConnection(CAppParamGroup* pDevice, const CString& strDisplay, const ST_CONN& c)
    {
        // An existing CONFIGURED_CONN group is reused, so several connections of one device share
        // it; DISPLAYGRP_CONN is handled the same way below.
        CAppParamGroup* pConfigured = Group(pDevice, "CONFIGURED_CONN");
        if (pConfigured == nullptr)
            pConfigured = AddGroup(pDevice, "CONFIGURED_CONN");
        auto* pConn = pConfigured->SetAt(c.pszName, new CUserParamConnection(c.pszName));
        // Masks are written as eight-digit hex text, for example 0x0405 → "0x00000405".
        pConn->SetTriggerAndTransportMask(CheckedFormat("0x%08X", static_cast<unsigned>(c.dwTransport)), 1);
        pConn->SetConnectionParameters(CheckedFormat("0x%08X", static_cast<unsigned>(c.dwParams)), 1);
        pConn->SetPath(c.pszPath, 1);
        CAppParamGroup* pList = Group(pDevice, "DISPLAYGRP_CONN");
        if (pList == nullptr)
            pList = AddGroup(pDevice, "DISPLAYGRP_CONN");
        // The display group starts as a copy of the shipped CONN_TEMP, so it carries the
        // template's rows. If no copy is made, the EXPECT fails and a bare group is used so the
        // test can go on.
        CAppParam* pCopy = CopyParamTree(Shipped()->_GetAt("SYS_CONST\\CONN_TEMP"));
        EXPECT_NE(pCopy, nullptr);
        CAppParamGroup* pDisplay = pCopy != nullptr ? pList->SetAt(strDisplay, pCopy->GetGroup()) : AddGroup(pList, strDisplay);
        // KEY_CONN ties the display group to the configured connection through its name.
        pDisplay->SetValue("KEY_CONN", CString(c.pszName));
        pDisplay->SetValue("GEN_RPI", static_cast<DWORD>(10));
        AddNumber(pDisplay, "GEN_INPUT_SIZE", c.nInput);
        AddNumber(pDisplay, "GEN_OUTPUT_SIZE", c.nOutput);
        pDisplay->SetValue("KEYING", static_cast<DWORD>(c.nKeying));
        pDisplay->SetValue("GEN_CONN_ID", static_cast<DWORD>(77));
        return pDisplay;
    }

    // The installed channel description's resources, loaded once per test.
    CAppResources* Shipped()
    {
        // The description is loaded on first use, and later calls in the same test reuse it.
        if (!m_pShipped) {
            m_pShipped = std::make_unique<CAppResources>();
            LoadShippedDescription("conf_tcp", *m_pShipped);
        }
        return m_pShipped.get();
    }
    std::unique_ptr<CAppResources> m_pShipped;

    // For example, size 500 and fixed: 500 + 0 + 2048 + 16384 = 18932 = 0x49F4. A variable size
    // adds 1 << 9 = 512.
    static WORD NetParams(WORD wSize, BOOL bFixed)
    {
        // Default priority and mode settings (4) give index 2 in both fields.
        return static_cast<WORD>(wSize + ((bFixed ? 0 : 1) << 9) + (2 << 10) + (2 << 13));
    }

    ST_EDS_SERVICES m_savedServices;

    // A remote device with its explicit-messaging group.
    CAppParamGroup* AddRemote(const CString& strKey, LONG nStation, Bytes address = {192, 168, 1, 50})
    {
        // The device is created under the configuration root with EQUIPMENT_EIP, the key named for
        // the rule in SetUp.
        CAppParamGroup* pDevice = AddGroup(GetConfigRoot(), strKey, "EQUIPMENT_EIP");
        AddNumber(pDevice, "EQUIPMENT STATE", 1);
        AddNumber(pDevice, "KESTRANE NUMBER", nStation);
        AddNumber(pDevice, "FORMAT", 7);
        AddArray(pDevice, "NET_IPADDR", address);
        AddNumber(pDevice, "NET_PROTOCOL", 1);
        AddNumber(pDevice, "MES_MAX_REQUEST", 3);
        AddText(pDevice, "NET_HOST", "remote-device-host-name");
        AddNumber(pDevice, "NET_DHCP_TYPE", 1);
        AddNumber(pDevice, "NET_ENABLE_DHCP", 0);
        CAppParamGroup* pEm = AddGroup(pDevice, "EMESS_CONNECTION");
        // Each explicit-messaging number has distinct bytes, so a field written at the wrong
        // offset or in the wrong byte order reads back as a different value.
        AddNumber(pEm, "EMESS_EPIC_OPTION", 0x1234);
        AddNumber(pEm, "EMESS_EPIC_SPHANDLE", 0x01020304);
        AddNumber(pEm, "EMESS_EPIC_SPTIMEOUT", 0x0506);
        AddNumber(pEm, "EMESS_EPIC_SBUNSOLHANDLE", 0x0708090A);
        AddNumber(pEm, "EMESS_EPIC_SBUNSOLTIMEOUT", 0x0B0C);
        AddNumber(pEm, "EMESS_CIP_ACTUAL_TIME_OUT", 1000);
        AddNumber(pEm, "EMESS_CIP_PRIORITY_CONN", 0);
        AddNumber(pEm, "EMESS_CIP_VENDOR_ID", 0x2211);
        AddNumber(pEm, "EMESS_CIP_ORIG_SERIAL_NUMB", 0x66554433);
        AddNumber(pEm, "EMESS_MAX_SIZE", 500);
        AddNumber(pEm, "EMESS_CIP_OT_RPI", 77);
        AddNumber(pEm, "EMESS_CIP_OT_NET_REDUNDANT_OWNER", 1);
        AddNumber(pEm, "EMESS_CIP_OT_NET_CNXN_TYPE", 2);
        AddNumber(pEm, "EMESS_CIP_OT_NET_PRIORITY", 0);
        AddNumber(pEm, "EMESS_CIP_OT_NET_FIXED", 1);
        AddNumber(pEm, "EMESS_CIP_OT_NET_CONN_ID", 0x0D0E0F10);
        AddNumber(pEm, "EMESS_CIP_TRANS_CLASS", 0xA3);
        AddArray(pEm, "EMESS_CIP_PATH_PTR", {0x20, 0x02, 0x24, 0x01});
        AddNumber(pEm, "EMESS_FORMAT", 99);
        AddText(pEm, "EMESS_EQUIP_NAME", "EM");
        return pDevice;
    }

    // A local slave with three assemblies.
    CAppParamGroup* AddLocalSlave(const CString& strKey, LONG nStation)
    {
        CAppParamGroup* pSlave = AddGroup(GetConfigRoot(), strKey, "EQUIPMENT_EIP");
        AddNumber(pSlave, "EQUIPMENT STATE", 1);
        AddNumber(pSlave, "KESTRANE NUMBER", nStation);
        AddNumber(pSlave, "FORMAT", 2);
        AddNumber(pSlave, "FORMAT_INPUT", 3);
        AddNumber(pSlave, "NET_PROTOCOL", 0);
        AddNumber(pSlave, "MES_MAX_REQUEST", 1);
        AddNumber(pSlave, "LOCAL_SLAVE_ID", 0);
        AddNumber(pSlave, "GEN_CONN_ID", 0)->ModifyFlags(0, 0x4000);
        const struct
        {
            const char* pszKey;
            LONG nInstance, nType, nSize;
        } assemblies[] = {{"ASSY_0", 150, 1, 4}, {"ASSY_1", 100, 2, 8}, {"ASSY_2", 101, 3, 16}};
        for (const auto& a : assemblies) {
            CAppParamGroup* pAssy = AddGroup(pSlave, a.pszKey);
            AddNumber(pAssy, "LINK_IO_ASSY_INSTANCE", a.nInstance);
            AddNumber(pAssy, "LINK_IO_ASSY_TYPE", a.nType);
            AddNumber(pAssy, "LINK_IO_ASSY_SIZE", a.nSize);
        }
        return pSlave;
    }

    // These read back the files the rule writes into the test folder. The I/O table is record (1,
    // 0) of CNFADMIO.101.
    CnfFileImage Eipem() const { return ReadCnfFile(File("CNFEIPEM.101")); }
    CnfFileImage Mast() const { return ReadCnfFile(File("CNFMAST.001")); }
    CnfFileImage Eipio() const { return ReadCnfFile(File("CNFEIPIO.101")); }
    Bytes AdmioTable() const { return ReadCnfFile(File("CNFADMIO.101")).Record(1, 0); }

    static WORD Word(const Bytes& data, size_t nOffset)
    {
        // The read is little-endian: bytes 0x34 0x12 give 0x1234. at() throws std::out_of_range
        // past the end of the data.
        return static_cast<WORD>(data.at(nOffset) | (data.at(nOffset + 1) << 8));
    }
    static DWORD DWord(const Bytes& data, size_t nOffset)
    {
        // The low word comes first, so bytes 04 03 02 01 give 0x01020304.
        return Word(data, nOffset) | (DWORD{Word(data, nOffset + 2)} << 16);
    }
};
