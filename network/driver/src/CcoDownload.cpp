/*
 * Reads a channel's configuration block files and downloads its I/O connections into a module's
 * CCO object, through a send callback bound to one device slot. Run drives two edit sessions
 * (Change_Start, edit signature, Change_Complete). Inside the second session, DownloadDevices
 * matches each equipment record to its device record and to every connection item naming its
 * station, then sends Create and Set_Attributes_All with data from BuildConnectionData. Every
 * request goes through Send, which builds the message with BuildMessage and accepts only a reply
 * that ParseReply splits, that echoes the service and that carries status 0. m_bSessionOpen
 * records whether a session is open, so Fail can send Restore before giving up.
 */
#include "CcoDownload.h"

#include <cstdio>
#include <cstring>

#include "blockfile/AuBf.h"
#include "blockfile/CnfRecords.h"
#include "common/ByteReader.h"

namespace nethra {

namespace {

constexpr BYTE kChangeStart = 0x4F;
constexpr BYTE kChangeComplete = 0x51;
constexpr BYTE kSetAttributeSingle = 0x10;
constexpr BYTE kRestore = 0x15;
constexpr BYTE kCreate = 0x08;
constexpr BYTE kSetAttributesAll = 0x02;
constexpr std::size_t kItemHeaderSize = sizeof(CNF_EIPIO_CONNECTION_ITEM_HEADER);

// CIP logical path: 8-bit class segment 0xF3, then 8-bit instance segment 0, the class itself;
// kSignaturePath adds attribute segment 9.
const std::vector<BYTE> kClassPath{0x20, 0xF3, 0x24, 0x00};
const std::vector<BYTE> kSignaturePath{0x20, 0xF3, 0x24, 0x00, 0x30, 0x09};
// Change_Complete of type 1: what the module holds already stays.
const std::vector<BYTE> kIncremental{0x01, 0x00};

// An instance up to 0xFF gets an 8-bit instance segment. A larger one gets a 16-bit segment with a
// pad byte and the number little-endian, so 0x0123 gives 20 F3 25 00 23 01. Both forms have the
// even length BuildMessage requires.
std::vector<BYTE> InstancePath(WORD wInstance)
{
    if (wInstance <= 0xFF)
        return {0x20, 0xF3, 0x24, static_cast<BYTE>(wInstance)};
    return {0x20, 0xF3, 0x25, 0x00, static_cast<BYTE>(wInstance), static_cast<BYTE>(wInstance >> 8)};
}

// The five part lengths of a connection item; false when the item does not hold them.
struct ST_ITEM_PARTS {
    // Lengths of the path, first configuration, name, second configuration and implementation
    // parts, in the order the item's leading words store them.
    WORD wPath = 0, wConfig1 = 0, wName = 0, wConfig2 = 0, wImpl = 0;
    // Byte offset of part iPart, which must be 0..4: the header plus the lengths of the parts
    // before it. Offset(1) is header + wPath, and Offset(4) is the start of the implementation
    // part.
    std::size_t Offset(int iPart) const
    {
        const WORD aw[] = {wPath, wConfig1, wName, wConfig2};
        std::size_t n = kItemHeaderSize;
        for (int i = 0; i < iPart; ++i)
            n += aw[i];
        return n;
    }
};

// Reads the five part lengths from the item's first words and checks that the header plus all
// parts fit. The sum is taken in size_t, so five large WORDs cannot wrap. Once this returns true,
// every Offset(i) plus its part length lies inside vecItem.
bool ReadItemParts(const std::vector<BYTE>& vecItem, ST_ITEM_PARTS& rParts)
{
    eip::CByteReader r(vecItem.data(), vecItem.size());
    rParts.wPath = r.U16();
    rParts.wConfig1 = r.U16();
    rParts.wName = r.U16();
    rParts.wConfig2 = r.U16();
    rParts.wImpl = r.U16();
    const std::size_t nParts = std::size_t{rParts.wPath} + rParts.wConfig1 + rParts.wName + rParts.wConfig2 + rParts.wImpl;
    return r.Ok() && kItemHeaderSize + nParts <= vecItem.size();
}

// Records of a block; 0 for a block the file does not have.
WORD RecordCount(const AUBF_HANDLE& h, WORD wBlock)
{
    return wBlock < h.stHeader.byBlockCount ? static_cast<WORD>(h.astBlock[wBlock].wRecordCount) : 0;
}

// A block file open for reading, closed on every way out.
class CReadFile {
public:
    // The handle is zeroed and iFile set to -1 before opening, so a failed open leaves no stale
    // state. m_bOpen records success, so the destructor closes only a file that was opened.
    bool Open(const std::string& strPath)
    {
        DWORD dwStatus = 0;
        std::memset(&m_h, 0, sizeof m_h);
        m_h.iFile = -1;
        m_bOpen = AuBfFileOpen(strPath.c_str(), &m_h, &dwStatus) != 0;
        return m_bOpen;
    }
    ~CReadFile()
    {
        DWORD dwStatus = 0;
        if (m_bOpen)
            AuBfFileClose(&m_h, &dwStatus);
    }
    AUBF_HANDLE* Handle() { return &m_h; }

private:
    AUBF_HANDLE m_h{};
    bool m_bOpen = false;
};

} // namespace

CCcoDownload::CCcoDownload(BYTE bySlot, std::string strFolder, CcoSender fnSend)
    : m_bySlot(bySlot), m_strFolder(std::move(strFolder)), m_fnSend(std::move(fnSend))
{
}

// Adds '/' only when the folder is non-empty and ends in neither separator. "cfg" gives
// "cfg/CNFMAST.001", and an empty folder gives the bare name.
std::string CCcoDownload::FilePath(const char* pszName) const
{
    std::string str = m_strFolder;
    if (!str.empty() && str.back() != '/' && str.back() != '\\')
        str += '/';
    return str + pszName;
}

// The path must be non-empty, made of whole 16-bit words and at most 255 words so it fits the size
// byte, and the whole message must fit in kMaxRequest. For example, Change_Start on kClassPath
// becomes 4F 02 20 F3 24 00. Any violation returns an empty vector, which Send treats as failure.
std::vector<BYTE> CCcoDownload::BuildMessage(const ST_CCO_REQUEST& stRequest)
{
    const std::size_t nPath = stRequest.vecPath.size();
    if (nPath == 0 || (nPath & 1) != 0 || nPath / 2 > 0xFF || 2 + nPath + stRequest.vecData.size() > kMaxRequest)
        return {};
    std::vector<BYTE> v;
    v.reserve(2 + nPath + stRequest.vecData.size());
    v.push_back(stRequest.byService);
    v.push_back(static_cast<BYTE>(nPath / 2));
    v.insert(v.end(), stRequest.vecPath.begin(), stRequest.vecPath.end());
    v.insert(v.end(), stRequest.vecData.begin(), stRequest.vecData.end());
    return v;
}

// Layout: reply service, one reserved byte, general status, additional-status size in words, those
// words, then the data. This returns false only when the header or the announced words are cut
// short; whatever follows them, possibly nothing, becomes vecData.
bool CCcoDownload::ParseReply(const BYTE* pbyReply, std::size_t nLength, ST_CCO_REPLY& rstReply)
{
    eip::CByteReader r(pbyReply, nLength);
    rstReply.byService = r.U8();
    r.U8();
    rstReply.byGeneralStatus = r.U8();
    const BYTE byWords = r.U8();
    rstReply.vecAdditional.clear();
    for (BYTE i = 0; i < byWords && r.Ok(); ++i)
        rstReply.vecAdditional.push_back(r.U16());
    if (!r.Ok())
        return false;
    const auto rest = r.Rest();
    rstReply.vecData.assign(rest.begin(), rest.end());
    return true;
}

// wReply goes in as the buffer capacity and comes back as the reply length. A length of 0 or
// beyond the buffer is refused before parsing. Success also needs the reply service to equal the
// request's with the CIP reply bit 0x80 set, and general status 0.
bool CCcoDownload::Send(const ST_CCO_REQUEST& stRequest, ST_CCO_REPLY& rstReply)
{
    const std::vector<BYTE> vecMessage = BuildMessage(stRequest);
    if (vecMessage.empty())
        return false;
    BYTE abyReply[kMaxRequest] = {};
    WORD wReply = static_cast<WORD>(sizeof abyReply);
    DWORD dwStatus = 0, dwExt = 0;
    if (!m_fnSend(m_bySlot, static_cast<WORD>(vecMessage.size()), vecMessage.data(), &wReply, abyReply, &dwStatus,
                  &dwExt))
        return false;
    if (wReply == 0 || wReply > sizeof abyReply)
        return false;
    return ParseReply(abyReply, wReply, rstReply) && rstReply.byService == (stRequest.byService | 0x80) &&
           rstReply.byGeneralStatus == 0;
}

// Prints the message. If a session is open, it sends Restore on the class, ignores that outcome
// and clears the flag. It returns false so callers can write return Fail(...).
bool CCcoDownload::Fail(const char* pszMessage)
{
    std::fputs(pszMessage, stdout);
    // A session we opened never stays open behind a failure, and never completes half-written.
    if (m_bSessionOpen) {
        ST_CCO_REPLY stReply;
        Send({kRestore, kClassPath, {}}, stReply);
        m_bSessionOpen = false;
    }
    std::fflush(stdout);
    return false;
}

bool CCcoDownload::Run()
{
    m_bSessionOpen = false;
    ST_CCO_REPLY stReply;
    // The signature is sent little-endian: 0x54560001 gives 01 00 56 54.
    std::vector<BYTE> vecSignature(4);
    for (int i = 0; i < 4; ++i)
        vecSignature[i] = static_cast<BYTE>(kEditSignature >> (8 * i));

    // The first session only writes the signature and completes incrementally, before the download
    // session opens.
    if (!Send({kChangeStart, kClassPath, {}}, stReply))
        return Fail("1.  0x4F\tCco\t0\t-\tChange Start Failed !\n");
    // Set only after Change_Start succeeded and cleared after each Change_Complete, so Fail
    // restores only a session the module actually opened.
    m_bSessionOpen = true;
    if (!Send({kSetAttributeSingle, kSignaturePath, vecSignature}, stReply))
        return Fail("2. Set_Attribute_Single\tCco\t0\t9\tEdit signature Failed !\n");
    if (!Send({kChangeComplete, kClassPath, kIncremental}, stReply))
        return Fail("4. 0x51\tCco\t0\t-\tChange Complete\t100 Failed !\n");
    m_bSessionOpen = false;
    if (!Send({kChangeStart, kClassPath, {}}, stReply))
        return Fail("5.  0x4F\tCco\t0\t-\tChange Start Failed !\n");
    m_bSessionOpen = true;
    if (!Send({kSetAttributeSingle, kSignaturePath, vecSignature}, stReply))
        return Fail("6. Set_Attribute_Single\tCco\t0\t9 Failed !\n");
    // DownloadDevices reports its own failures through Fail, which has already restored the open
    // session, so Run only passes the result on.
    if (!DownloadDevices())
        return false;
    if (!Send({kChangeComplete, kClassPath, kIncremental}, stReply))
        return Fail("11. 0x51\tCco\t0 Failed !\n");
    m_bSessionOpen = false;
    std::fputs("Init RUDO OK !\n", stdout);
    std::fflush(stdout);
    return true;
}

// Opens the three block files, and CReadFile closes them on every return. For each equipment
// record, the first device record with a matching list index is used, and every connection record
// is scanned for items naming that equipment's station. Cost therefore grows with equipments times
// connections. Each matching connection gets its own Create and Set_Attributes_All inside the
// session Run opened.
bool CCcoDownload::DownloadDevices()
{
    CReadFile mast, eipem, eipio;
    for (auto [pFile, pszName] : {std::pair{&mast, "CNFMAST.001"}, std::pair{&eipem, "CNFEIPEM.101"},
                                  std::pair{&eipio, "CNFEIPIO.101"}}) {
        // If any of the three files fails to open, the download ends; files already opened close
        // when the CReadFile objects leave scope.
        if (!pFile->Open(FilePath(pszName))) {
            std::printf("Open file %s Failed !\n", FilePath(pszName).c_str());
            return Fail("");
        }
    }
    DWORD dwStatus = 0;
    const WORD wEquipments = RecordCount(*mast.Handle(), CNFMAST_BLOCK_EQUIPMENT);
    const WORD wDevices = RecordCount(*eipem.Handle(), CNFEIPEM_BLOCK_DEVICE);
    const WORD wConnections = RecordCount(*eipio.Handle(), CNFEIPIO_BLOCK_CONNECTION);
    for (WORD n = 0; n < wEquipments; ++n) {
        CNF_EQUIPMENT stEquipment{};
        if (!AuBfItemRead(mast.Handle(), CNFMAST_BLOCK_EQUIPMENT, n, &stEquipment, &dwStatus))
            return Fail("AuBfItemRead Failed !\n");
        CNF_EIPEM_DEVICE stDevice{};
        bool bFound = false;
        // The loop stops on the first match, so stDevice holds the matching record whenever bFound
        // is true.
        for (WORD d = 0; d < wDevices && !bFound; ++d) {
            if (!AuBfItemRead(eipem.Handle(), CNFEIPEM_BLOCK_DEVICE, d, &stDevice, &dwStatus))
                return Fail("AuBfItemRead Failed !\n");
            bFound = stDevice.byDeviceListIndex == stEquipment.byDeviceIndex;
        }
        if (!bFound)
            continue; // no device record: nothing to send for it
        // Every connection of the device, wherever it lies in the file.
        for (WORD c = 0; c < wConnections; ++c) {
            CNF_EIPIO_CONNECTION stConn{};
            if (!AuBfItemRead(eipio.Handle(), CNFEIPIO_BLOCK_CONNECTION, c, &stConn, &dwStatus))
                return Fail("AuBfItemRead Failed !\n");
            WORD wSize = 0;
            // The extended item's size is fetched first, so the buffer given to AuBfItemExRead is
            // exactly that long.
            if (!AuBfItemExSize(eipio.Handle(), CNFEIPIO_BLOCK_CONNECTION, c, &wSize, &dwStatus)) {
                std::printf("AuBfItemExSize Failed !, dwStatus = %d\n", static_cast<int>(dwStatus));
                return Fail("");
            }
            std::vector<BYTE> vecItem(wSize);
            if (!AuBfItemExRead(eipio.Handle(), CNFEIPIO_BLOCK_CONNECTION, c, vecItem.data(), &dwStatus)) {
                std::printf("AuBfItemExRead Failed !, dwStatus = %d\n", static_cast<int>(dwStatus));
                return Fail("");
            }
            WORD wEquipment = 0;
            if (!ItemEquipmentNumber(vecItem, wEquipment))
                return Fail("ReadBFAndMadeConnectionPath Failed !\n");
            // The item's number is compared with the equipment's station, not with its device
            // index.
            if (wEquipment != stEquipment.byStation)
                continue;
            std::vector<BYTE> vecData;
            if (BuildConnectionData(stDevice, stConn, vecItem, vecData) != EN_CCO_DATA_FAULT::None)
                return Fail("ReadBFAndMadeConnectionPath Failed !\n");
            ST_CCO_REPLY stReply;
            // Create returns the new instance number in its reply data: little-endian from the
            // first two bytes when there are two or more, otherwise the single byte. Instance 0 is
            // refused before Set_Attributes_All.
            if (!Send({kCreate, {0x20, 0xF3, 0x24, 0x00, 0x30, 0x09}, {0, 0, 0, 0}}, stReply) ||
                stReply.vecData.empty())
                return Fail("7. Create\tCco\t0 Failed !\n");
            const WORD wInstance = stReply.vecData.size() >= 2
                                       ? static_cast<WORD>(stReply.vecData[0] | (stReply.vecData[1] << 8))
                                       : stReply.vecData[0];
            if (wInstance == 0 || !Send({kSetAttributesAll, InstancePath(wInstance), vecData}, stReply))
                return Fail("8. Set_Attribute_All Cco\t1 Failed !\n");
        }
    }
    return true;
}

// The implementation part must hold at least four bytes, and the station number is its
// little-endian WORD at bytes 2 and 3. ReadItemParts has already shown those bytes lie inside the
// item.
bool CCcoDownload::ItemEquipmentNumber(const std::vector<BYTE>& vecItem, WORD& rwEquipment)
{
    ST_ITEM_PARTS parts;
    if (!ReadItemParts(vecItem, parts) || parts.wImpl < 4)
        return false;
    const std::size_t nImpl = parts.Offset(4);
    rwEquipment = static_cast<WORD>(vecItem[nImpl + 2] | (vecItem[nImpl + 3] << 8));
    return true;
}

// Checks that the record's path and configuration sizes fit the item's parts, then writes the
// record fields, a port segment carrying the device's dotted address, the path, both
// configurations, an empty name and fixed trailing fields. nTotal counts exactly these bytes: 28
// from the record and index, 4 around the address, 2 + 2 configuration sizes, 2 for the name, 4
// for 101 and 10, 10 zeros and 8 proxy bytes, which makes 60.
EN_CCO_DATA_FAULT CCcoDownload::BuildConnectionData(const CNF_EIPEM_DEVICE& stDevice, const CNF_EIPIO_CONNECTION& stConn,
                                                    const std::vector<BYTE>& vecItem, std::vector<BYTE>& rvecData)
{
    rvecData.clear();
    ST_ITEM_PARTS parts;
    if (!ReadItemParts(vecItem, parts))
        return EN_CCO_DATA_FAULT::ItemTooShort;
    const std::size_t nPathBytes = 2u * stConn.byPathSizeWords;
    if (nPathBytes > parts.wPath)
        return EN_CCO_DATA_FAULT::PathTooLong;
    const WORD wConfig1 = stConn.wConfig1Size;
    const WORD wConfig2 = stConn.wConfig2Size;
    if (wConfig1 > parts.wConfig1 || wConfig2 > parts.wConfig2)
        return EN_CCO_DATA_FAULT::ConfigTooLong;
    char szAddress[16];
    std::snprintf(szAddress, sizeof szAddress, "%u.%u.%u.%u", stDevice.abyIpAddr[0], stDevice.abyIpAddr[1],
                  stDevice.abyIpAddr[2], stDevice.abyIpAddr[3]);
    const std::size_t n = std::strlen(szAddress);
    const std::size_t p = n & 1;
    const std::size_t nTotal = 60 + n + p + nPathBytes + wConfig1 + wConfig2;
    if (nTotal > kMaxData)
        return EN_CCO_DATA_FAULT::DataTooLong;

    const BYTE* pbyConn = reinterpret_cast<const BYTE*>(&stConn);
    eip::CByteWriter w(rvecData);
    w.Bytes(pbyConn + 4, 10);  // flags and target device id
    w.U32(0xFFFFFFFF);         // CS data index number
    w.Bytes(pbyConn + 18, 14); // multiplier, transport, RPIs and network parameters
    w.U8(static_cast<std::uint32_t>(1 + (n + p) / 2 + stConn.byPathSizeWords));
    w.U8(0);
    w.U8(0x12); // port 2 with an extended link address: the device's address as text
    w.U8(static_cast<std::uint32_t>(n));
    w.Bytes(szAddress, n);
    w.Fill(0, p);
    w.Bytes(vecItem.data() + parts.Offset(0), nPathBytes);
    w.U16(wConfig1);
    w.Bytes(vecItem.data() + parts.Offset(1), wConfig1);
    w.U16(wConfig2);
    // The name part is skipped: configuration 2 is taken from Offset(3), which comes after it.
    w.Bytes(vecItem.data() + parts.Offset(3), wConfig2);
    w.U16(0); // an empty connection name
    w.U16(101);
    w.U16(10);
    w.Fill(0, 10);
    w.Bytes(pbyConn + 6, 8); // the proxy device id: the target's own
    // This check ties the writes to nTotal. Adding or removing a written field without changing
    // the 60 makes every connection fail as DataTooLong.
    return w.Ok() && rvecData.size() == nTotal ? EN_CCO_DATA_FAULT::None : EN_CCO_DATA_FAULT::DataTooLong;
}

} // namespace nethra
