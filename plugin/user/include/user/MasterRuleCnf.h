// CMasterRuleCnf ("Rule MASTER"): the configuration-file rule of the channel.
// The class profiles name it for the configuration root and for its "CHANNEL"
// and "TCPIP" groups, so it is the root rule of every build. It declares the
// channel's fixed block files (CNFMAST, CNFSERV, CNFADMIO, CNFEIPIO), fills the
// general record from the channel's settings, keeps the records the device
// rule fills while the devices are written, and at the end saves the channel's
// tree to "EipIOBin.<board><channel>". Declaring its files also writes the
// display settings to "appcnfg.ini".
#pragma once

#include "common/BaseRuleCnf.h"
#include "common/CnfRecordArray.h"

#include "blockfile/CnfRecords.h"

class CMasterRuleCnf : public CBaseRuleCnf
{
    DECLARE_DYNCREATE(CMasterRuleCnf)

public:
    static constexpr UINT ADMIO_ENTRIES = 256;
    static constexpr WORD GENERAL_ITEM_SIZE = sizeof(CNF_GENERAL_ITEM);

    CMasterRuleCnf();
    ~CMasterRuleCnf() override;

    void DeclareFiles() override;
    // The "CHANNEL" or the "TCPIP" node; any other node throws.
    void WriteRecords(CAppParamGroup* pNode) override;
    void Finish() override;

    // Services for the device rule.
    CNF_EQUIPMENT* NewEquipment();
    CNF_EQUIPMENT_EXT* NewEquipmentExt();
    // One entry per message id; a second call with the same id adds nothing.
    void AddMessageEntry(WORD wId, const CString& strName);
    // The next entry of the I/O table, its station number set; the table has
    // room for 256 devices, and one more throws, naming the device.
    UINT NewAdmioEntry(const CString& strDevice, WORD wStation);
    DWORD GetInputDataStart() const { return m_dwInputDataStart; }
    DWORD GetOutputDataStart() const { return m_dwOutputDataStart; }
    DWORD GetExplicitMessagingRpi() const { return m_dwEmRpi; }
    CNF_EIPIO_SUMMARY* GetEipIoSummary() { return &m_stEipIoSummary; }
    CNF_ADMIO_TABLE* GetAdmioTable() { return &m_stAdmioTable; }
    CCnfBlock* GetEipIoBlock1() const { return m_pEipIoBlock1; }
    CCnfBlock* GetEipIoBlock3() const { return m_pEipIoBlock3; }
    CCnfBlock* GetEipIoBlock4() const { return m_pEipIoBlock4; }
    CCnfBlock* GetEipIoBlock5() const { return m_pEipIoBlock5; }
    CCnfBlock* GetEipIoBlock6() const { return m_pEipIoBlock6; }

    // For the reader and for tests.
    DWORD GetMaxConnections() const { return m_dwMaxConnections; }

    // The time tick (1 to 15) and the time-out ticks of a Forward_Open time-out
    // in milliseconds; FALSE when the tick field cannot hold it.
    static BOOL ComputeTimeTicks(DWORD dwTimeoutMs, BYTE& byTick, BYTE& byTicks);

    DECLARE_REGISTER_CLASS()

private:
    void WriteChannel(CAppParamGroup* pNode);
    void WriteTcpIp(CAppParamGroup* pNode);
    void WriteForwardOpenTimeouts(CAppParamGroup* pNode);
    void WriteForwardOpenTimeout(CAppParamGroup* pNode, const CString& strKey, BYTE& byTick, BYTE& byTicks);
    void BuildGeneralItem(CAppParamGroup* pNode);
    void WriteDisplayIni();
    void CopyStringKey(const CString& strKey, char* pszField, CAppParamGroup* pNode, UINT nWidth);

    CNF_GENERAL_ITEM m_stGeneralItem = {};
    CNF_GENERAL m_stGeneral = {};
    CNF_SERV_GENERAL m_stServGeneral = {};
    CCnfBlockFile* m_pServFile = nullptr;
    CCnfBlock* m_pServBlock1 = nullptr;
    DWORD m_dwEmRpi = 0;
    CCnfBlockFile* m_pEipIoFile = nullptr;
    CNF_EIPIO_SUMMARY m_stEipIoSummary = {};
    CCnfBlock* m_pEipIoBlock0 = nullptr;
    CCnfBlock* m_pEipIoBlock1 = nullptr;
    CCnfBlock* m_pEipIoBlock5 = nullptr;
    CCnfBlock* m_pEipIoBlock3 = nullptr;
    CCnfBlock* m_pEipIoBlock4 = nullptr;
    CCnfBlock* m_pEipIoBlock6 = nullptr;
    CNF_ADMIO_TABLE m_stAdmioTable = {};
    CCnfBlock* m_pAdmioBlock0 = nullptr;
    CCnfBlockFile* m_pAdmioFile = nullptr;
    CCnfRecordArray<CNF_EQUIPMENT_EXT> m_equipmentExt;
    CCnfRecordArray<CNF_EQUIPMENT> m_equipment;
    CCnfRecordArray<CNF_MSG_ENTRY> m_msgEntries;
    DWORD m_dwInputDataStart = 0;
    DWORD m_dwOutputDataStart = 0;
    DWORD m_dwMaxConnections = 0;
};

// Registers the writer's and the channel's rule classes in the current
// class-register context (FALSE when one was there already); the plug-in
// calls it while it loads, before it binds itself to the library.
BOOL RegisterCnfRuleClasses();
