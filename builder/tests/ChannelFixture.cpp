/*
 * Builds the block files of a test channel. The Add calls collect records, and for devices and
 * connections their items, in member vectors. Write turns them into CNFMAST, CNFEIPIO and,
 * optionally, CNFEIPEM through WriteFixtureBlockFile. Remote devices and local slaves share one
 * index sequence, their position in m_devices, which serves both as the equipment's device index
 * and as the device record's position. Add calls must come before Write, which only reads the
 * members and can be called more than once.
 */
#include "ChannelFixture.h"

#include "base/AuBf.h"

#include <cstring>

// The item store is sized to the sum of all item bytes and must stay below 0xFFFF. Blocks are
// added in vector order, so a block's position is its index in the file. Each record is written,
// followed by its item when the block has items and a non-empty item exists at the same index.
// Once the file is created, it is closed whatever the outcome.
bool WriteFixtureBlockFile(const std::string& strPath, const CNF_FILE_INFO& stInfo,
                           const std::vector<ST_FIXTURE_BLOCK>& blocks)
{
    AUBF_HANDLE h;
    DWORD dwStatus = 0;
    size_t nStore = 0;
    for (const ST_FIXTURE_BLOCK& block : blocks)
        for (const auto& item : block.items)
            nStore += item.size();
    if (nStore >= 0xFFFF)
        return false;
    AuBfHeaderPrepare(sizeof(stInfo), static_cast<WORD>(nStore), &h, &dwStatus);
    for (const ST_FIXTURE_BLOCK& block : blocks)
        if (!AuBfHeaderAddBlock(&h, static_cast<WORD>(block.records.size()), block.wRecordSize, block.bItems ? 1 : 0,
                                &dwStatus))
            return false;
    if (!AuBfFileCreate(&h, strPath.c_str(), &dwStatus))
        return false;
    bool bOk = AuBfFileInfoWrite(&h, &stInfo, &dwStatus);
    for (WORD b = 0; bOk && b < blocks.size(); ++b) {
        const ST_FIXTURE_BLOCK& block = blocks[b];
        for (WORD r = 0; bOk && r < block.records.size(); ++r) {
            bOk = AuBfItemWrite(&h, b, r, block.records[r].data(), &dwStatus);
            if (bOk && block.bItems && r < block.items.size() && !block.items[r].empty())
                bOk = AuBfItemExAdd(&h, b, r, static_cast<WORD>(block.items[r].size()), &dwStatus) &&
                      AuBfItemExWrite(&h, b, r, block.items[r].data(), &dwStatus);
        }
    }
    AuBfFileClose(&h, &dwStatus);
    return bOk;
}

CChannelFixture::CChannelFixture()
{
    std::memset(&m_stInfo, 0, sizeof(m_stInfo));
    // Version 1.0 becomes file version 0x0100 in the image unless custom.ini overrides it. The
    // header version 0x0101 below is what ReadHeaderFromConfFile then reports.
    std::strcpy(m_stInfo.szProductName, "Tarvic");
    m_stInfo.byVersionMajor = 1;
    m_stInfo.byVersionMinor = 0;

    CnfGeneralDefaults(&m_stGeneral);
    m_stGeneral.wEquipmentCount = 0;
    m_stGeneral.wEipHeaderVersion = 0x0101;
    const BYTE abyIp[4] = {192, 168, 1, 20};
    const BYTE abyGateway[4] = {192, 168, 1, 254};
    std::memcpy(m_stGeneral.abyIpAddr, abyIp, 4);
    std::memcpy(m_stGeneral.abyGateway, abyGateway, 4);
    m_stGeneral.byEmFwOpenTimeTick = 7;
    m_stGeneral.byEmFwOpenTimeoutTicks = 200;
    m_stGeneral.wInputDataStart = 0x1234;
    std::strcpy(m_stGeneral.szSnmpLocation, "Lab");
}

void CChannelFixture::AddRemoteDevice(BYTE byStation, std::array<BYTE, 4> ip, std::vector<BYTE> path)
{
    // The index is taken before the push, so after AddLocalSlave(0) the first remote device gets
    // index 1, the same as its device record's position.
    const BYTE byIndex = static_cast<BYTE>(m_devices.size());
    CNF_EQUIPMENT stEquipment;
    CnfEquipmentDefaults(&stEquipment);
    stEquipment.byStation = byStation;
    stEquipment.byDeviceIndex = byIndex;
    stEquipment.byReserved3 = 1;
    stEquipment.byMsgId = CNF_MSG_ID_EIP;
    stEquipment.byDeviceKind = CNF_DEVICE_KIND_REMOTE;
    DWORD dwStatus = 0;
    // The device file name is formed for board 1, channel 0, whichever board and channel Write
    // later uses.
    AuBfFileNameSet("CNFEIPEM.100", 1, 0, stEquipment.szDeviceFile, &dwStatus);
    m_equipment.push_back(stEquipment);

    CNF_EIPEM_DEVICE stDevice;
    CnfEipemDeviceDefaults(&stDevice);
    CnfTransportDefaults(&stDevice, 6, 39);
    stDevice.wPort = 44818;
    std::memcpy(stDevice.abyIpAddr, ip.data(), 4);
    stDevice.wVendorId = static_cast<WORD>(0x100 + byStation);
    stDevice.dwOrigSerial = 0xA1B2C3D4;
    stDevice.dwOtRpi = 10000;
    stDevice.dwOtConnId = 0x11110000u + byStation;
    stDevice.wOtNetParams = 0x43F4;
    stDevice.dwToRpi = 10000;
    stDevice.wToNetParams = 0x43F4;
    stDevice.byTransportClass = 0xA3;
    stDevice.byDeviceListIndex = byIndex;
    m_devices.push_back(stDevice);

    // The item is a little-endian path length followed by the path: a four-byte path gives 04 00
    // and then the four bytes.
    std::vector<BYTE> item(2 + path.size());
    PutLeWord(item.data(), static_cast<WORD>(path.size()));
    std::memcpy(item.data() + 2, path.data(), path.size());
    m_deviceItems.push_back(item);

    // Only remote devices get a host record, so the host block has one record fewer than the
    // device block for each local slave.
    CNF_EIPEM_HOST stHost {};
    std::strcpy(stHost.szHost, "device");
    m_hosts.push_back(stHost);
}

void CChannelFixture::AddLocalSlave(BYTE byStation)
{
    const BYTE byIndex = static_cast<BYTE>(m_devices.size());
    CNF_EQUIPMENT stEquipment;
    CnfEquipmentDefaults(&stEquipment);
    stEquipment.byStation = byStation;
    stEquipment.byDeviceIndex = byIndex;
    stEquipment.byReserved3 = 1;
    stEquipment.byMsgId = CNF_MSG_ID_EIP;
    stEquipment.byDeviceKind = CNF_DEVICE_KIND_LOCAL_SLAVE;
    m_equipment.push_back(stEquipment);

    // The local slave's device record keeps its list index from the defaults and gets an empty
    // item, which WriteFixtureBlockFile does not store. BuildImage skips local slaves, so neither
    // is read.
    CNF_EIPEM_DEVICE stDevice;
    CnfEipemDeviceDefaults(&stDevice);
    CnfTransportDefaults(&stDevice, 6, 39);
    stDevice.wPort = 44818;
    std::memcpy(stDevice.abyIpAddr, m_stGeneral.abyIpAddr, 4);
    m_devices.push_back(stDevice);
    m_deviceItems.emplace_back();
}

void CChannelFixture::AddConnection(WORD wStation, WORD wNumber, std::vector<BYTE> path, std::vector<BYTE> config1,
                                    const std::string& strName, std::vector<BYTE> config2, WORD wInSize,
                                    WORD wInOffset, WORD wOutSize, WORD wOutOffset)
{
    CNF_EIPIO_CONNECTION stConnection {};
    // The flags come to 0x14, and the network parameters to 0x4822 one way and 0x2816 the other.
    stConnection.wConnectionFlags = static_cast<WORD>((2 << 1) | (1 << 4));
    stConnection.wVendorId = 1;
    stConnection.wProductType = 12;
    stConnection.wProductCode = static_cast<WORD>(100 + wNumber);
    stConnection.byMajorRevision = 2;
    stConnection.byMinorRevision = 3;
    stConnection.dwCsDataIndex = 0xFFFFFFFF;
    stConnection.byTimeoutMultiplier = 1;
    stConnection.byTransportClassTrigger = 0x01;
    stConnection.dwOtRpi = 20000;
    stConnection.wOtNetParams = 0x4800 | 34;
    stConnection.dwToRpi = 20000;
    stConnection.wToNetParams = 0x2800 | 22;
    // The path size is counted in words, so an odd trailing path byte is not counted.
    stConnection.byPathSizeWords = static_cast<BYTE>(path.size() / 2);
    stConnection.wConfig1Size = static_cast<WORD>(config1.size());
    stConnection.wImplKind = 111;
    stConnection.wImplSize = 42;
    stConnection.wConfig2Size = static_cast<WORD>(config2.size());
    stConnection.wProxyVendorId = 0x0A0B;
    stConnection.byProxyMinorRevision = 9;
    m_connections.push_back(stConnection);

    CNF_EIPIO_CONNECTION_ITEM_HEADER stHeader;
    stHeader.wPathLength = static_cast<WORD>(path.size());
    stHeader.wConfig1Length = static_cast<WORD>(config1.size());
    // Each name character takes two bytes, the character and a zero, so "C" gives a name length of
    // 2.
    stHeader.wNameLength = static_cast<WORD>(2 * strName.size());
    stHeader.wConfig2Length = static_cast<WORD>(config2.size());
    // The implementation block is always written whole, which meets the minimum length BuildImage
    // checks.
    stHeader.wImplLength = sizeof(CNF_EIPIO_IMPL_BLOCK);
    CNF_EIPIO_IMPL_BLOCK stImpl {};
    stImpl.wRevision = 35;
    stImpl.wEquipmentNumber = wStation;
    stImpl.wConnectionNumber = wNumber;
    stImpl.wDataInSize = wInSize;
    stImpl.wDataInOffset = wInOffset;
    stImpl.wDataOutSize = wOutSize;
    stImpl.wDataOutOffset = wOutOffset;

    std::vector<BYTE> item = RecordBytes(stHeader);
    item.insert(item.end(), path.begin(), path.end());
    item.insert(item.end(), config1.begin(), config1.end());
    for (char ch : strName)
        item.insert(item.end(), {static_cast<BYTE>(ch), 0});
    item.insert(item.end(), config2.begin(), config2.end());
    auto impl = RecordBytes(stImpl);
    item.insert(item.end(), impl.begin(), impl.end());
    m_connectionItems.push_back(item);
}

void CChannelFixture::AddAssembly(WORD wInstance, WORD wType, WORD wSize, WORD wImageOffset, WORD wLocalSlaveId,
                                  WORD wConnectionNumber)
{
    CNF_EIPIO_ASSEMBLY stAssembly;
    CnfEipioAssemblyDefaults(&stAssembly);
    stAssembly.wInstance = wInstance;
    stAssembly.wType = wType;
    stAssembly.wSize = wSize;
    stAssembly.wImageOffset = wImageOffset;
    stAssembly.wLocalSlaveId = wLocalSlaveId;
    stAssembly.wConnectionNumber = wConnectionNumber;
    m_assemblies.push_back(stAssembly);
}

void CChannelFixture::AddDhcpEntry(BYTE byLast)
{
    CNF_EQUIPMENT_EXT stExt {};
    // Each entry gets client id 00 0A 0B 0C 0D byLast and address 192.168.1.byLast, with the
    // general record's mask.
    const BYTE abyMac[6] = {0x00, 0x0A, 0x0B, 0x0C, 0x0D, byLast};
    std::memcpy(stExt.abyClientId, abyMac, 6);
    const BYTE abyIp[4] = {192, 168, 1, byLast};
    std::memcpy(stExt.abyIpAddr, abyIp, 4);
    std::memcpy(stExt.abyMask, m_stGeneral.abyMask, 4);
    m_extensions.push_back(stExt);
}

bool CChannelFixture::Write(const std::string& strFolder, WORD wBoard, WORD wChannel) const
{
    auto path = [&](const char* pszTemplate) {
        char achName[AUBF_NAME_SIZE] = {};
        DWORD dwStatus = 0;
        AuBfFileNameSet(pszTemplate, wBoard, wChannel, achName, &dwStatus);
        return strFolder + "/" + achName;
    };

    CNF_GENERAL stGeneral = m_stGeneral;
    // The equipment count is taken at write time. One message entry is declared and written only
    // when equipment exists.
    stGeneral.wEquipmentCount = static_cast<WORD>(m_equipment.size());
    stGeneral.wMsgEntryCount = m_equipment.empty() ? 0 : 1;
    CNF_GENERAL_ITEM stItem {};
    const BYTE abyEmptySections[] = {2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0};
    std::memcpy(stItem.abyData, abyEmptySections, sizeof(abyEmptySections));

    // CNFMAST blocks by position: the general record with its item, the message entry, equipment,
    // then DHCP extensions.
    std::vector<ST_FIXTURE_BLOCK> mast(4);
    mast[0] = {sizeof(CNF_GENERAL), true, {RecordBytes(stGeneral)}, {RecordBytes(stItem)}};
    mast[1].wRecordSize = sizeof(CNF_MSG_ENTRY);
    if (!m_equipment.empty()) {
        CNF_MSG_ENTRY stEntry;
        CnfMsgEntryDefaults(&stEntry);
        stEntry.byMsgId = CNF_MSG_ID_EIP;
        std::strcpy(stEntry.szName, "MSGEIP");
        mast[1].records.push_back(RecordBytes(stEntry));
    }
    mast[2].wRecordSize = sizeof(CNF_EQUIPMENT);
    for (const auto& st : m_equipment)
        mast[2].records.push_back(RecordBytes(st));
    mast[3].wRecordSize = sizeof(CNF_EQUIPMENT_EXT);
    for (const auto& st : m_extensions)
        mast[3].records.push_back(RecordBytes(st));
    if (!WriteFixtureBlockFile(path("CNFMAST.000"), m_stInfo, mast))
        return false;

    // CNFEIPIO has seven blocks: a summary record, assemblies in block 4 and connections in block
    // 5, with items matched by position. The other blocks stay empty but keep their record sizes.
    std::vector<ST_FIXTURE_BLOCK> eipio(7);
    CNF_EIPIO_SUMMARY stSummary;
    CnfEipioSummaryDefaults(&stSummary);
    eipio[0] = {sizeof(CNF_EIPIO_SUMMARY), false, {RecordBytes(stSummary)}, {}};
    eipio[1].wRecordSize = sizeof(CNF_EIPIO_DEVICE);
    eipio[2].wRecordSize = CNF_EIPIO_UNUSED_RECORD_SIZE;
    eipio[3].wRecordSize = sizeof(CNF_EIPIO_INSTANCE);
    eipio[4].wRecordSize = sizeof(CNF_EIPIO_ASSEMBLY);
    for (const auto& st : m_assemblies)
        eipio[4].records.push_back(RecordBytes(st));
    eipio[5] = {sizeof(CNF_EIPIO_CONNECTION), true, {}, m_connectionItems};
    for (const auto& st : m_connections)
        eipio[5].records.push_back(RecordBytes(st));
    eipio[6].wRecordSize = sizeof(CNF_EIPIO_LOCAL_SLAVE);
    if (!WriteFixtureBlockFile(path("CNFEIPIO.1CB"), m_stInfo, eipio))
        return false;

    // BuildImage opens CNFEIPEM only when some equipment is in use, so skipping it suits channels
    // without equipment.
    if (!m_bWriteEipem)
        return true;
    std::vector<ST_FIXTURE_BLOCK> eipem(3);
    CNF_MSGEIP stMsg;
    CnfMsgEipDefaults(&stMsg);
    // The device count includes local slaves, since it is the size of m_devices.
    stMsg.wDeviceCount = static_cast<WORD>(m_devices.size());
    eipem[0] = {sizeof(CNF_MSGEIP), false, {RecordBytes(stMsg)}, {}};
    eipem[1] = {sizeof(CNF_EIPEM_DEVICE), true, {}, m_deviceItems};
    for (const auto& st : m_devices)
        eipem[1].records.push_back(RecordBytes(st));
    eipem[2].wRecordSize = sizeof(CNF_EIPEM_HOST);
    for (const auto& st : m_hosts)
        eipem[2].records.push_back(RecordBytes(st));
    return WriteFixtureBlockFile(path("CNFEIPEM.100"), m_stInfo, eipem);
}
