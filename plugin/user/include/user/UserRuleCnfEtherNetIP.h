// CUserRuleCnfEtherNetIP ("Rule EtherNetIP Cnf"): the configuration-file rule of
// every EtherNet/IP device node of a channel, remote devices and the module's
// own local slaves. It owns the channel's CNFEIPEM file and fills the master
// rule's equipment, I/O table and CNFEIPIO records for each device it writes.
#pragma once

#include "common/BaseRuleCnf.h"
#include "common/CnfRecordArray.h"

#include "blockfile/CnfRecords.h"

#include <functional>
#include <vector>

class CMasterRuleCnf;
class CUserParamAssembly;
class CUserParamConnection;

// What the rule needs of the device nodes' EDS analysis; the plug-in installs
// the device tools, tests leave the default (the tree already holds the EDS data).
struct ST_EIP_CNF_HOOKS
{
    std::function<void(CAppParamGroup* pDevice)> loadEquipmentEds;
    std::function<void(CAppParamGroup* pDevice, int nMode)> releaseEquipmentEds;
};

// The 256-entry table of a local slave's assembly instances.
constexpr UINT EIP_INSTANCE_TABLE_SIZE = 256;

class CUserRuleCnfEtherNetIP : public CBaseRuleCnf
{
    DECLARE_DYNCREATE(CUserRuleCnfEtherNetIP)

public:
    // Above this time-out no tick exponent of 0 to 15 holds it.
    static constexpr DWORD MAX_TIMEOUT_MS = 255UL * 32768UL;
    // The flag of a value not known until the configuration is written (the connection id).
    static constexpr UINT FLAG_UNKNOWN_VALUE = 0x4000;

    CUserRuleCnfEtherNetIP();
    ~CUserRuleCnfEtherNetIP() override;

    void DeclareFiles() override;
    void WriteRecords(CAppParamGroup* pNode) override;

    // The explicit-messaging part of the last device record of CNFEIPEM block 1.
    void WriteExplicitMessaging(CNF_EIPEM_DEVICE* pRecord, BOOL bNoItem, WORD wFormat, WORD wInputTotal,
        WORD wOutputTotal, BYTE byListIndex, CAppParamGroup* pNode);
    // Priority in bits 4 on, tick exponent in bits 0-3; 0 when no tick holds the time-out.
    BYTE GetPriorityTimeTick(DWORD dwTimeoutMs, BYTE byPriority);
    DWORD GetTimeoutTicks(DWORD dwTimeoutMs);
    void FindInFlexList();

    // One connection of a device or rack module into CNFEIPIO block 5 with its item.
    void WriteConnectionRecord(CAppParamGroup* pDisplayGroup, CUserParamConnection* pConnection, BYTE byStation,
        WORD& wInputTotal, WORD& wOutputTotal);
    // The connection-flags code of one direction; 0xFFFF for a format the record cannot carry.
    WORD GetRealTimeFormat(CUserParamConnection* pConnection, CAppParamGroup* pDisplayGroup, BOOL bOutput);
    static BYTE BuildTransportTrigger(DWORD dwTriggerAndTransport, CAppParamGroup* pDisplayGroup);
    static BYTE GetModeIndex(CAppParamGroup* pDisplayGroup, const char* pszKey);
    static BYTE GetPriorityIndex(CAppParamGroup* pDisplayGroup, const char* pszKey);
    // Port segment, key segment and EDS path, padded to an even length; FALSE when the
    // build must stop (reported).
    void BuildConnectionPath(std::vector<BYTE>& path, CAppParamGroup* pDisplayGroup, CUserParamConnection* pConnection,
        const CNF_EIPIO_CONNECTION& record, int nAdapterKind, int nConnectionKind);
    void AppendCustomKey(std::vector<BYTE>& path, CAppParamGroup* pDisplayGroup, const CNF_EIPIO_CONNECTION& record);
    void AppendEdsPathTokens(std::vector<BYTE>& path, CAppParamGroup* pDisplayGroup, CUserParamConnection* pConnection,
        CAppParamGroup* pDeviceGroup);
    static int GetPathValueSize(WORD wVariantType, CAppParam* pParam);
    static void AppendWord(std::vector<BYTE>& bytes, WORD wValue);
    // One configuration part (1 or 2) of a connection; FALSE when its size field
    // asks for more than the record can carry (nothing is built then).
    BOOL BuildConfigData(const CString& strSize, BYTE bySizeOrigin, const CString& strFormat, BYTE byFormatOrigin,
        std::vector<BYTE>& data, CUserParamConnection* pConnection, CAppParamGroup* pDeviceGroup,
        CAppParamGroup* pDisplayGroup, BYTE byPart);
    CAppParam* FindConfigParam(BYTE byOrigin, const CString& strText, CAppParamGroup* pDeviceGroup,
        CUserParamConnection* pConnection, CAppParamGroup* pDisplayGroup);
    // UTF-16LE of a UTF-8 name: 2 bytes per byte of the name (cut to MAX_NAME_CHARACTERS
    // characters and MAX_NAME_BYTES bytes, whole characters), a bad sequence as U+FFFD,
    // zeros after the characters.
    static std::vector<BYTE> EncodeConnectionName(const CString& strName);
    static constexpr UINT MAX_NAME_CHARACTERS = 255;
    // The image counts the name's 16-bit units in one byte.
    static constexpr size_t MAX_NAME_BYTES = 255;

    // Readable forms of a record: SAVE_LST (empty outside expert mode) and, in expert
    // mode, EXP_CONN_PROPERTIES from the resources' template.
    void BuildConnectionListing(const CNF_EIPIO_CONNECTION& record, CAppParamGroup* pDisplayGroup,
        const std::vector<BYTE>& path, const std::vector<BYTE>& config1, const std::vector<BYTE>& config2,
        const CNF_EIPIO_IMPL_BLOCK& impl);
    void BuildExpertProperties(const CNF_EIPIO_CONNECTION& record, CAppParamGroup* pDisplayGroup,
        const std::vector<BYTE>& displayPath);
    static CString FormatBits(WORD wValue, BYTE byBitCount);
    static CString FormatBitField(WORD wValue, DWORD* pdwField, BYTE byStart, BYTE byCount, BYTE byBitCount);
    static CString FormatTimeoutMultiplier(BYTE byCode);

    static ST_EIP_CNF_HOOKS SetHooks(ST_EIP_CNF_HOOKS hooks);


    DECLARE_REGISTER_CLASS()

private:
    CMasterRuleCnf* GetMaster() const;
    void WriteLocalSlave(CMasterRuleCnf* pMaster, CAppParamGroup* pNode, WORD& wInputTotal, WORD& wOutputTotal);
    void WriteDeviceAddress(CMasterRuleCnf* pMaster, CNF_EIPEM_DEVICE* pRecord, CAppParamGroup* pNode, BOOL bLocalSlave);
    void WriteDhcpEntry(CMasterRuleCnf* pMaster, CAppParamGroup* pNode);
    void WriteDeviceConnections(CAppParamGroup* pDeviceOrModule, BYTE byStation, CNF_EIPIO_DEVICE* pDeviceList,
        WORD& wInputTotal, WORD& wOutputTotal);
    void WriteRack(CAppParamGroup* pNode, BYTE byStation, CNF_EIPIO_DEVICE* pDeviceList, WORD& wInputTotal,
        WORD& wOutputTotal);
    CString DeviceName() const;
    // offset + size, rounded up to the PLC data alignment.
    static WORD AddAligned(WORD wOffset, WORD wSize);

    WORD m_wTickMultiplier = 0;
    BYTE m_byTickExponent = 0;
    CNF_MSGEIP m_msgEip = {};
    CCnfPtrArray<CNF_EIPIO_CONNECTION> m_arrConnections{TRUE};
    CCnfPtrArray<CNF_EIPIO_DEVICE> m_arrDeviceList{TRUE};
    CCnfPtrArray<CNF_EIPIO_ASSEMBLY> m_arrAssemblies{TRUE};
    CCnfPtrArray<CNF_EIPIO_INSTANCE> m_arrInstances{TRUE};
    CCnfPtrArray<std::vector<BYTE>> m_arrConnectionItems{TRUE};
    CCnfPtrArray<CNF_EIPEM_PATH> m_arrPathItems{TRUE};
    CCnfPtrArray<CNF_EIPIO_LOCAL_SLAVE> m_arrLocalSlaves{TRUE};
    BOOL m_bFirstDevice = TRUE;
    WORD m_wInputOffset = 0;
    WORD m_wOutputOffset = 0;
    CCnfRecordArray<CNF_EIPEM_DEVICE> m_devices;
    CCnfRecordArray<CNF_EIPEM_HOST> m_hosts;
    CAppParamGroup* m_pNode = nullptr;
    BOOL m_bFlexListDevice = FALSE;
    CAppParamGroup* m_pFlexList = nullptr;
    DWORD m_dwConnectionNumber = 1;
    WORD m_wLocalSlaveId = 1;
    BOOL m_bDeclared = FALSE;
};

BOOL RegisterEipCnfRuleClass();
