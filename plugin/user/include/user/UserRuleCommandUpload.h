// The network scan: the network tree's detection command. It starts a
// ListIdentity detection, collects the stations until the network has been
// silent for the configured time, reads each station's Ethernet Link and
// TCP/IP objects, identifies it against the device library, asks a modular
// device for its chassis and modules and adds the nodes to the network tree.
#pragma once

#include "user/EDSIdentity.h"

#include "common/BaseRuleCommandUpload.h"
#include "common/KeyedList.h"

#include "vantor/AppRuleInterface.h"

#include <nethra/Nethra.h>

#include <functional>
#include <memory>
#include <vector>

// One accepted station while the scan queries it; its identities belong to it.
struct ST_DETECTED_DEVICE
{
    BYTE byDeviceId = 0;
    WORD wSlotCount = 0;   // 0: not modular
    WORD wModuleCount = 0;
    BYTE abyMacAddress[6] = {};
    WORD wHostNameLength = 0;
    char szHostName[256] = {};
    ST_NETWORK_STATION station{};
    std::unique_ptr<CEDSIdentity> pChassis;
    std::vector<CEDSIdentity> vecModules; // slot 0 is the device itself
    std::unique_ptr<CEDSIdentity> pDevice;
};

// What the scan asks of the outside besides the driver access object: the
// millisecond tick, the sleeps and the next detected station (tests give a
// clock of their own and scripted stations).
struct ST_SCAN_SEAMS
{
    std::function<DWORD()> tick;
    std::function<void(DWORD dwMs)> sleep;
    std::function<BOOL(WORD* pwLength, ST_NETWORK_STATION* pStation, DWORD* pdwStatus)> getStation;
};

class CUserRuleCommandUpload : public CBaseRuleCommandUpload
{
    DECLARE_DYNCREATE(CUserRuleCommandUpload)
public:
    CUserRuleCommandUpload();
    ~CUserRuleCommandUpload() override;

    BOOL Execute(CBaseLnkConfig* pLink) override;
    void Upload() override { OnUpload(); }
    void OnUpload();
    void ScanNetwork();
    BOOL IsStationAccepted(const BYTE* pbyAddress) const;
    void BuildNetworkTree(ST_DETECTED_DEVICE* pDevice);
    // 0 when nothing failed, 52 after an exception.
    DWORD GetModuleEquipment(ST_DETECTED_DEVICE* pDevice);

    // The last status text of the progress window.
    const CString& GetStatusText() const { return m_strStatus; }
    DWORD GetStationCount() const { return m_nStations; }
    // Returns the seams installed before; empty members take the real ones.
    static ST_SCAN_SEAMS SetScanSeams(ST_SCAN_SEAMS seams);

    DECLARE_REGISTER_CLASS()

private:
    void SetStatus(const CString& strText);
    BOOL Cancelled();

    CKeyedList<ST_DETECTED_DEVICE> m_mapDevices{TRUE};
    DWORD m_nStations = 0;
    BYTE m_abyModuleIp[4] = {};
    CString m_strStatus;
};

// The tree label of a detected node: "<name> : <address>".
class CUserRuleNameNetEquipment : public CAppRuleValue
{
    DECLARE_DYNCREATE(CUserRuleNameNetEquipment)
public:
    CString GetValue(CAppParam* pParam) override;
    DECLARE_REGISTER_CLASS()
};

// Sets the text of the value parameter under the key; FALSE when absent.
BOOL SetParamText(CAppParamGroup* pGroup, const CString& strKey, const CString& strText);
