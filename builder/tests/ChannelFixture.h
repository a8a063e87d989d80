// Block files of one channel, made the way the plug-in's writers lay them out, for the
// builder's tests and benchmark.
#pragma once

#include "base/CnfLib.h"

#include <array>
#include <string>
#include <vector>

struct ST_FIXTURE_BLOCK
{
    WORD wRecordSize = 0;
    bool bItems = false;
    std::vector<std::vector<BYTE>> records;
    std::vector<std::vector<BYTE>> items;  // one per record when bItems; an empty one gets no item
};

// Writes a block file with the common file-info area; false when the library refuses it.
bool WriteFixtureBlockFile(const std::string& strPath, const CNF_FILE_INFO& stInfo,
                           const std::vector<ST_FIXTURE_BLOCK>& blocks);

template <typename T> std::vector<BYTE> RecordBytes(const T& stRecord)
{
    const BYTE* p = reinterpret_cast<const BYTE*>(&stRecord);
    return {p, p + sizeof(T)};
}

class CChannelFixture
{
public:
    CChannelFixture();

    // A remote device with its CNFEIPEM record and an explicit-messaging path item.
    void AddRemoteDevice(BYTE byStation, std::array<BYTE, 4> ip, std::vector<BYTE> path);
    // A local slave: equipment and CNFEIPEM records, no item.
    void AddLocalSlave(BYTE byStation);
    void AddConnection(WORD wStation, WORD wNumber, std::vector<BYTE> path, std::vector<BYTE> config1,
                       const std::string& strName, std::vector<BYTE> config2, WORD wInSize, WORD wInOffset,
                       WORD wOutSize, WORD wOutOffset);
    void AddAssembly(WORD wInstance, WORD wType, WORD wSize, WORD wImageOffset, WORD wLocalSlaveId,
                     WORD wConnectionNumber);
    void AddDhcpEntry(BYTE byLast);

    // Writes CNFMAST, CNFEIPIO and (unless m_bWriteEipem is cleared) CNFEIPEM of the board and
    // channel into the folder.
    bool Write(const std::string& strFolder, WORD wBoard = 1, WORD wChannel = 0) const;

    CNF_FILE_INFO m_stInfo;
    CNF_GENERAL m_stGeneral;
    std::vector<CNF_EQUIPMENT> m_equipment;
    std::vector<CNF_EQUIPMENT_EXT> m_extensions;
    std::vector<CNF_EIPEM_DEVICE> m_devices;
    std::vector<std::vector<BYTE>> m_deviceItems;
    std::vector<CNF_EIPEM_HOST> m_hosts;
    std::vector<CNF_EIPIO_CONNECTION> m_connections;
    std::vector<std::vector<BYTE>> m_connectionItems;
    std::vector<CNF_EIPIO_ASSEMBLY> m_assemblies;
    bool m_bWriteEipem = true;
};
