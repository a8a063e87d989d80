// EIP_CreateConfFile: the channel's block files become the binary configuration image.
//
// The image is put together in memory, checked against its size limit, and only then written
// under a temporary name and renamed over the previous image: a failed build leaves the
// previous image as it was, and no image without a valid CRC ever reaches the file name.
#include "dravo/Dravo.h"

#include "Crc32.h"
#include "CustomVersion.h"
#include "blockfile/AuBf.h"
#include "blockfile/CnfRecords.h"

#include "platform/SaveTransaction.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Largest image in bytes. BuildImage fails with DRAVO_ERR_TOO_BIG, before anything is written,
// when the assembled image is longer.
constexpr size_t kMaxImageSize = 65535;
// Largest device item accepted. A longer one fails with DRAVO_ERR_INCOHERENT rather than with a
// read error.
constexpr WORD kMaxDeviceItem = 2000;

// Carries an error code from deep in BuildImage up to EIP_CreateConfFile, which catches it. The
// unwinding runs the readers' and the temporary image's destructors on the way.
struct DravoFailure
{
    DWORD dwError;
};

[[noreturn]] void Fail(DWORD dwError) { throw DravoFailure {dwError}; }

// One block file, open for the time of a scope.
class CBlockFileReader
{
public:
    // An iFile of -1 marks a reader with no file open; Close and IsOpen test it.
    CBlockFileReader()
    {
        std::memset(&m_stHandle, 0, sizeof(m_stHandle));
        m_stHandle.iFile = -1;
    }
    ~CBlockFileReader() { Close(); }
    CBlockFileReader(const CBlockFileReader&) = delete;
    CBlockFileReader& operator=(const CBlockFileReader&) = delete;

    // Fails with 1 when the file cannot be opened, with 2 when it opens but is not a sound block
    // file (a layout whose blocks overlap, items outside the item store, ...).
    void Open(const std::string& strPath)
    {
        // When the block-file library refuses the file, a plain read-only open separates two
        // cases: a missing or unreadable file gives error 1, and a file that exists but does not
        // parse gives error 2. The probe descriptor is closed at once.
        DWORD dwStatus = 0;
        if (AuBfFileOpen(strPath.c_str(), &m_stHandle, &dwStatus))
            return;
        const int iFile = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (iFile < 0)
            Fail(DRAVO_ERR_OPEN_BLOCK_FILE);
        ::close(iFile);
        Fail(DRAVO_ERR_READ_BLOCK_FILE);
    }
    void Close()
    {
        DWORD dwStatus = 0;
        if (m_stHandle.iFile >= 0)
            AuBfFileClose(&m_stHandle, &dwStatus);
    }
    bool IsOpen() const { return m_stHandle.iFile >= 0; }

    WORD FileInfoSize() const { return m_stHandle.stHeader.wFileInfoSize; }
    bool ReadFileInfo(std::vector<BYTE>& info)
    {
        info.assign(FileInfoSize(), 0);
        DWORD dwStatus = 0;
        return AuBfFileInfoRead(&m_stHandle, info.data(), &dwStatus) != 0;
    }

    // Records a block holds; 0 for a block that the file does not have.
    WORD RecordCount(WORD wBlock) const
    {
        return wBlock < m_stHandle.stHeader.byBlockCount ? WORD(m_stHandle.astBlock[wBlock].wRecordCount) : 0;
    }

    // Reads one record into a zeroed T; the block's records must be exactly of T's size.
    template <typename T> bool ReadRecord(WORD wBlock, WORD wRecord, T& stRecord)
    {
        std::memset(&stRecord, 0, sizeof(T));
        // A record size that differs from sizeof(T) is refused rather than read partially, and
        // stRecord then stays all zeros.
        if (wBlock >= m_stHandle.stHeader.byBlockCount || WORD(m_stHandle.astBlock[wBlock].wRecordSize) != sizeof(T))
            return false;
        DWORD dwStatus = 0;
        return AuBfItemRead(&m_stHandle, wBlock, wRecord, &stRecord, &dwStatus) != 0;
    }

    // Every record of a block, in order (none when the file lacks the block).
    template <typename T> std::vector<T> ReadAll(WORD wBlock)
    {
        // RecordCount is a WORD, so the WORD loop index always reaches the vector's size. Any
        // unreadable record fails the whole build with error 2.
        std::vector<T> records(RecordCount(wBlock));
        for (WORD i = 0; i < records.size(); ++i)
            if (!ReadRecord(wBlock, i, records[i]))
                Fail(DRAVO_ERR_READ_BLOCK_FILE);
        return records;
    }

    // Asks for the item's size first, so an oversized item is refused before any buffer is
    // allocated. bTooBig separates that case from a read failure, and the callers map the two to
    // different errors: a 2001-byte device item gives error 3.
    bool ReadItem(WORD wBlock, WORD wItem, WORD wMaxSize, std::vector<BYTE>& item, bool& bTooBig)
    {
        bTooBig = false;
        WORD wSize = 0;
        DWORD dwStatus = 0;
        if (!AuBfItemExSize(&m_stHandle, wBlock, wItem, &wSize, &dwStatus))
            return false;
        if (wSize > wMaxSize) {
            bTooBig = true;
            return false;
        }
        item.assign(wSize, 0);
        return AuBfItemExRead(&m_stHandle, wBlock, wItem, item.data(), &dwStatus) != 0;
    }

private:
    AUBF_HANDLE m_stHandle;
};

// Appends little-endian: Word(0x0102) adds 02 01, and DWord(0x01020304) adds 04 03 02 01.
class CImageWriter
{
public:
    void Bytes(const void* p, size_t n)
    {
        const BYTE* pby = static_cast<const BYTE*>(p);
        m_image.insert(m_image.end(), pby, pby + n);
    }
    void Word(WORD w) { m_image.insert(m_image.end(), {BYTE(w), BYTE(w >> 8)}); }
    void DWord(DWORD dw) { m_image.insert(m_image.end(), {BYTE(dw), BYTE(dw >> 8), BYTE(dw >> 16), BYTE(dw >> 24)}); }
    void Byte(BYTE by) { m_image.push_back(by); }
    std::vector<BYTE>& Image() { return m_image; }

private:
    std::vector<BYTE> m_image;
};

// The image's new content goes to a temporary file beside it; the temporary file is removed
// unless it was renamed over the image.
class CTempImage
{
public:
    explicit CTempImage(std::string strTarget) : m_strTarget(std::move(strTarget)) {}
    // Closes a descriptor that Commit did not take over and unlinks a temporary file still named
    // here. A build that fails before Commit therefore leaves only the previous image.
    ~CTempImage()
    {
        if (m_iFile >= 0)
            ::close(m_iFile);
        if (!m_strTemp.empty())
            ::unlink(m_strTemp.c_str());
    }
    CTempImage(const CTempImage&) = delete;
    CTempImage& operator=(const CTempImage&) = delete;

    bool Create()
    {
        m_iFile = tarvic::CreateTempBeside(m_strTarget, m_strTemp);
        return m_iFile >= 0;
    }

    // Writes the whole image, makes it durable and renames it over the target.
    DWORD Commit(const std::vector<BYTE>& image)
    {
        // The steps run in order: every byte is written and synced, then the descriptor is closed,
        // then the rename happens. The descriptor is cleared before close, so the destructor never
        // closes it a second time.
        if (!tarvic::WriteAllBytes(m_iFile, image.data(), image.size(), m_strTarget) || ::fsync(m_iFile) != 0)
            return DRAVO_ERR_WRITE_IMAGE;
        int iFile = m_iFile;
        m_iFile = -1;
        if (::close(iFile) != 0)
            return DRAVO_ERR_WRITE_IMAGE;
        const std::string strTemp = std::move(m_strTemp);
        m_strTemp.clear();
        if (!tarvic::PutTempInPlace(strTemp, m_strTarget))
            return DRAVO_ERR_WRITE_IMAGE;
        return DRAVO_OK;
    }

private:
    std::string m_strTarget;
    std::string m_strTemp;
    int m_iFile = -1;
};

// AuBfFileNameSet fills the board and channel into the template. A name that cannot be formed
// counts as a block file that cannot be opened.
std::string BlockFilePath(const std::string& strFolder, const char* pszTemplate, WORD wBoard, WORD wChannel)
{
    char achName[AUBF_NAME_SIZE] = {};
    DWORD dwStatus = 0;
    if (!AuBfFileNameSet(pszTemplate, wBoard, wChannel, achName, &dwStatus))
        Fail(DRAVO_ERR_OPEN_BLOCK_FILE);
    return strFolder + "/" + achName;
}

// Type 1 gives 1 and 0xFFFF, type 2 gives 19 and 0, type 3 gives 2 and 2, and any other type gives
// 51 and 3. BuildImage rejects types outside CNF_ASSEMBLY_CONFIG to CNF_ASSEMBLY_OTHER before
// calling these.
WORD AssemblyCode(WORD wType) { return wType == 1 ? 1 : wType == 2 ? 19 : wType == 3 ? 2 : 51; }
WORD AssemblySecondCode(WORD wType) { return wType == 1 ? 0xFFFF : wType == 2 ? 0 : wType == 3 ? 2 : 3; }

// The item holds a little-endian path length followed by the path. For 04 00 20 02 24 01, wLength
// is 4 and four path bytes are copied. Any bytes past wLength + 2 are dropped.
void WriteDeviceBlock(CImageWriter& out, const CNF_GENERAL& stGeneral, const CNF_EQUIPMENT& stEquipment,
                      const CNF_EIPEM_DEVICE& stDevice, const std::vector<BYTE>& item)
{
    if (item.size() < 2)
        Fail(DRAVO_ERR_INCOHERENT);
    WORD wLength = GetLeWord(item.data());
    if (size_t(wLength) + 2 > item.size())
        Fail(DRAVO_ERR_INCOHERENT);
    out.Word(stEquipment.byStation);
    out.Bytes(stDevice.abyIpAddr, 4);
    out.Byte(stGeneral.byEmFwOpenTimeTick);
    out.Byte(stGeneral.byEmFwOpenTimeoutTicks);
    out.Bytes(reinterpret_cast<const BYTE*>(&stDevice) + CNF_EIPEM_DEVICE_CIP_OFFSET, CNF_EIPEM_DEVICE_CIP_SIZE);
    out.Word(wLength);
    out.Bytes(item.data() + 2, wLength);
    out.DWord(0);
}

// The item is a header of five lengths, then the path, first configuration, name, second
// configuration and implementation block back to back. Each part is reached by adding the lengths
// in that order.
void WriteConnectionBlock(CImageWriter& out, const CNF_EIPIO_CONNECTION& stConnection, const std::vector<BYTE>& item)
{
    CNF_EIPIO_CONNECTION_ITEM_HEADER stHeader;
    if (item.size() < sizeof(stHeader))
        Fail(DRAVO_ERR_INCOHERENT);
    std::memcpy(&stHeader, item.data(), sizeof(stHeader));
    const size_t p1 = stHeader.wPathLength, p2 = stHeader.wConfig1Length, p3 = stHeader.wNameLength,
                 p4 = stHeader.wConfig2Length, p5 = stHeader.wImplLength;
    // The parts must lie in the item, the name's length must fit its one byte and the
    // implementation block must hold the six words taken from it.
    if (sizeof(stHeader) + p1 + p2 + p3 + p4 + p5 > item.size() || p3 / 2 > 0xFF ||
        p5 < offsetof(CNF_EIPIO_IMPL_BLOCK, wDataOutOffset) + 2)
        Fail(DRAVO_ERR_INCOHERENT);
    const BYTE* pbyPath = item.data() + sizeof(stHeader);
    const BYTE* pbyConfig1 = pbyPath + p1;
    const BYTE* pbyName = pbyConfig1 + p2;
    const BYTE* pbyConfig2 = pbyName + p3;
    const BYTE* pbyImpl = pbyConfig2 + p4;

    out.Bytes(reinterpret_cast<const BYTE*>(&stConnection) + CNF_EIPIO_CONNECTION_COPY_OFFSET,
              CNF_EIPIO_CONNECTION_COPY_SIZE);
    out.Bytes(pbyPath, p1);
    out.Word(static_cast<WORD>(p2));
    out.Bytes(pbyConfig1, p2);
    // The name goes out as a count of two-byte characters and a zero byte, then that many
    // characters. A name length of 2 gives count 1 and two bytes; an odd trailing byte is dropped.
    out.Byte(static_cast<BYTE>(p3 / 2));
    out.Byte(0);
    out.Bytes(pbyName, 2 * (p3 / 2));
    out.Word(102);
    out.Word(12);
    for (size_t nOffset : {4, 2, 10, 12, 26, 28})
        out.Word(GetLeWord(pbyImpl + nOffset));
    out.Word(static_cast<WORD>(p4));
    out.Bytes(pbyConfig2, p4);
    out.Bytes(reinterpret_cast<const BYTE*>(&stConnection) + CNF_EIPIO_CONNECTION_PROXY_OFFSET,
              CNF_EIPIO_CONNECTION_PROXY_SIZE);
}

// Reads the three block files one after another, builds the whole image in memory and commits it
// only once it is complete. Each failure throws, which leaves the previous image in place.
DWORD BuildImage(const std::string& strFolder, const std::string& strImage, WORD wBoard, WORD wChannel)
{
    // All three names are formed before any file is opened, so a bad board or channel fails with
    // error 1 at once.
    const std::string strMast = BlockFilePath(strFolder, "CNFMAST.000", wBoard, wChannel);
    const std::string strEipio = BlockFilePath(strFolder, "CNFEIPIO.1CB", wBoard, wChannel);
    const std::string strEipem = BlockFilePath(strFolder, "CNFEIPEM.100", wBoard, wChannel);

    // CNFMAST: versions, the general record, the devices and their DHCP entries.
    CBlockFileReader mast;
    mast.Open(strMast);
    std::vector<BYTE> info;
    if (mast.FileInfoSize() < sizeof(CNF_FILE_INFO) || !mast.ReadFileInfo(info))
        Fail(DRAVO_ERR_READ_BLOCK_FILE);
    // Major and minor form the file version: 1.0 gives 0x0100, which a custom.ini override may
    // then replace.
    WORD wFileVersion = static_cast<WORD>(info[offsetof(CNF_FILE_INFO, byVersionMajor)] * 256 +
                                          info[offsetof(CNF_FILE_INFO, byVersionMinor)]);
    ApplyCustomVersion("ST_GENERAL_HEADER.wFileVersion", &wFileVersion);

    CNF_GENERAL stGeneral;
    if (!mast.ReadRecord(CNFMAST_BLOCK_GENERAL, 0, stGeneral))
        Fail(DRAVO_ERR_READ_BLOCK_FILE);
    WORD wEipVersion = stGeneral.wEipHeaderVersion;
    ApplyCustomVersion("ST_EIP_HEADER.wVersion", &wEipVersion);

    std::vector<CNF_EQUIPMENT> equipment;
    // Records not in use are dropped here, so later positions count only the kept records. Local
    // slaves stay in the list but are left out of nDevices.
    for (const CNF_EQUIPMENT& stEquipment : mast.ReadAll<CNF_EQUIPMENT>(CNFMAST_BLOCK_EQUIPMENT))
        if (stEquipment.byInUse != 0)
            equipment.push_back(stEquipment);
    size_t nDevices = 0;
    for (const CNF_EQUIPMENT& stEquipment : equipment)
        if (stEquipment.byDeviceKind != CNF_DEVICE_KIND_LOCAL_SLAVE)
            ++nDevices;
    const std::vector<CNF_EQUIPMENT_EXT> extensions = mast.ReadAll<CNF_EQUIPMENT_EXT>(CNFMAST_BLOCK_EQUIPMENT_EXT);
    mast.Close();

    // CNFEIPIO: connections and local-slave assemblies; stays open for the connection items.
    CBlockFileReader eipio;
    eipio.Open(strEipio);
    const std::vector<CNF_EIPIO_CONNECTION> connections = eipio.ReadAll<CNF_EIPIO_CONNECTION>(CNFEIPIO_BLOCK_CONNECTION);
    const std::vector<CNF_EIPIO_ASSEMBLY> assemblies = eipio.ReadAll<CNF_EIPIO_ASSEMBLY>(CNFEIPIO_BLOCK_ASSEMBLY);
    if (nDevices > 0xFFFF)
        Fail(DRAVO_ERR_INCOHERENT);

    // The temporary file exists before the image is assembled, so any Fail after this point
    // unwinds through its destructor, which removes it.
    CTempImage temp(strImage);
    if (!temp.Create())
        Fail(DRAVO_ERR_CREATE_IMAGE);

    CImageWriter out;
    // The version word and a zero word place the length at byte 4 and the CRC at byte 8.
    // ReadHeaderFromConfFile reads the CRC back from that offset.
    out.Word(wFileVersion);
    out.Word(0);
    out.DWord(0);  // length and CRC are filled in last
    out.DWord(0);
    // Baud rate goes in the high byte and address mode in the low byte: baud 2 with mode 1 gives
    // 0x0201.
    out.Word(static_cast<WORD>(stGeneral.byEthBaudRate * 256 + stGeneral.byAddrMode));
    out.Word(0);
    out.Bytes(stGeneral.abyIpAddr, 4);
    out.Bytes(stGeneral.abyMask, 4);
    out.Bytes(stGeneral.abyGateway, 4);
    out.Bytes(reinterpret_cast<const BYTE*>(&stGeneral) + CNF_GENERAL_SNMP_OFFSET, CNF_GENERAL_SNMP_SIZE);
    // ReadHeaderFromConfFile finds the EtherNet/IP header from this count using a fixed record
    // size and a fixed offset. The fields before it must keep their sizes, and each record must
    // stay as long as that reader expects.
    out.DWord(static_cast<DWORD>(extensions.size()));
    for (const CNF_EQUIPMENT_EXT& stExt : extensions)
        out.Bytes(&stExt, sizeof(stExt));
    out.Word(wEipVersion);
    out.Word(static_cast<WORD>(nDevices));
    out.Word(static_cast<WORD>(connections.size()));
    out.Word(static_cast<WORD>(assemblies.size()));
    out.DWord(0);
    out.DWord(0);
    out.Bytes(reinterpret_cast<const BYTE*>(&stGeneral) + CNF_GENERAL_IO_OFFSET, CNF_GENERAL_IO_SIZE);

    // CNFEIPEM: one device block per kept remote device, found by its position among the kept records.
    if (!equipment.empty()) {
        CBlockFileReader eipem;
        eipem.Open(strEipem);
        // k counts positions in the kept list, local slaves included. With a local slave at 0, the
        // first remote reads device record 1, and that record's list index must equal the
        // equipment's device index.
        for (size_t k = 0; k < equipment.size(); ++k) {
            const CNF_EQUIPMENT& stEquipment = equipment[k];
            if (stEquipment.byDeviceKind == CNF_DEVICE_KIND_LOCAL_SLAVE)
                continue;
            CNF_EIPEM_DEVICE stDevice;
            if (k > 0xFFFF || !eipem.ReadRecord(CNFEIPEM_BLOCK_DEVICE, static_cast<WORD>(k), stDevice))
                Fail(DRAVO_ERR_READ_BLOCK_FILE);
            if (stDevice.byDeviceListIndex != stEquipment.byDeviceIndex)
                Fail(DRAVO_ERR_INCOHERENT);
            std::vector<BYTE> item;
            bool bTooBig = false;
            if (!eipem.ReadItem(CNFEIPEM_BLOCK_DEVICE, static_cast<WORD>(k), kMaxDeviceItem, item, bTooBig))
                Fail(bTooBig ? DRAVO_ERR_INCOHERENT : DRAVO_ERR_READ_BLOCK_FILE);
            WriteDeviceBlock(out, stGeneral, stEquipment, stDevice, item);
        }
    }

    for (size_t k = 0; k < connections.size(); ++k) {
        std::vector<BYTE> item;
        bool bTooBig = false;
        // A WORD size cannot exceed 0xFFFF, so any failure here is a read error.
        if (!eipio.ReadItem(CNFEIPIO_BLOCK_CONNECTION, static_cast<WORD>(k), 0xFFFF, item, bTooBig))
            Fail(DRAVO_ERR_READ_BLOCK_FILE);
        WriteConnectionBlock(out, connections[k], item);
    }
    eipio.Close();

    for (const CNF_EIPIO_ASSEMBLY& stAssembly : assemblies) {
        WORD wType = stAssembly.wType;
        if (wType < CNF_ASSEMBLY_CONFIG || wType > CNF_ASSEMBLY_OTHER)
            Fail(DRAVO_ERR_INCOHERENT);
        out.Word(stAssembly.wInstance);
        out.Word(AssemblyCode(wType));
        out.Word(AssemblySecondCode(wType));
        out.Word(stAssembly.wSize);
        out.Word(stAssembly.wLocalSlaveId);
        out.Word(stAssembly.wConnectionNumber);
        out.Word(stAssembly.wImageOffset);
    }

    std::vector<BYTE>& image = out.Image();
    // The limit is checked before the CRC is computed, and a rejected image is never written.
    if (image.size() > kMaxImageSize)
        Fail(DRAVO_ERR_TOO_BIG);
    // The CRC covers the image while the length and CRC fields are still zero, so a checker must
    // zero bytes 4 to 11 before recomputing it.
    DWORD dwCrc = Crc32(image.data(), image.size());
    PutLeDWord(&image[4], static_cast<DWORD>(image.size()));
    PutLeDWord(&image[8], dwCrc);
    return temp.Commit(image);
}

}  // namespace

// A null error pointer gets a local sink. A null folder reports error 1, and a null or empty file
// name reports error 4. A failed allocation is reported as error 5, and the function returns 1
// only for DRAVO_OK.
BOOL EIP_CreateConfFile(const char* pszFolder, const char* pszFileName, DWORD* pdwError, WORD wBoard, WORD wChannel)
{
    DWORD dwIgnored = 0;
    if (pdwError == nullptr)
        pdwError = &dwIgnored;
    if (pszFolder == nullptr || pszFileName == nullptr || *pszFileName == '\0') {
        *pdwError = pszFolder == nullptr ? DRAVO_ERR_OPEN_BLOCK_FILE : DRAVO_ERR_CREATE_IMAGE;
        return 0;
    }
    try {
        const std::string strFolder(pszFolder);
        *pdwError = BuildImage(strFolder, strFolder + pszFileName, wBoard, wChannel);
    } catch (const DravoFailure& failure) {
        *pdwError = failure.dwError;
    } catch (const std::bad_alloc&) {
        *pdwError = DRAVO_ERR_WRITE_IMAGE;
    }
    return *pdwError == DRAVO_OK ? 1 : 0;
}
