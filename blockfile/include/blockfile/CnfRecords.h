// Records of a channel's block files (CNFMAST, CNFSERV, CNFADMIO, CNFEIPIO, CNFEIPEM).
// Byte images of the file format: fixed-width fields, little-endian unless a field says
// otherwise, no padding. Writers, readers and test fixtures share these definitions.
#pragma once

#include "blockfile/ByteOrder.h"

#include <cstddef>

// ---------------------------------------------------------------------------------------
// File-info area, the same 42 bytes in every block file.
struct CNF_FILE_INFO
{
    // The 32 + 1 + 1 + 8 bytes make the 42 that CNF_CHECK_RECORD asserts below; a longer name
    // field would move both version bytes.
    char szProductName[32];  // "Tarvic", zero-filled
    BYTE byVersionMajor;     // general header version, major
    BYTE byVersionMinor;     // general header version, minor
    BYTE abyReserved[8];
};

// ---------------------------------------------------------------------------------------
// CNFMAST

// Block files' record sizes and block numbers.
enum EN_CNFMAST_BLOCK : WORD
{
    // The numbers run from 0 without a gap, because a block number indexes the file's descriptors
    // in the order the blocks were added.
    CNFMAST_BLOCK_GENERAL = 0,
    CNFMAST_BLOCK_MSG_ENTRY = 1,
    CNFMAST_BLOCK_EQUIPMENT = 2,
    CNFMAST_BLOCK_EQUIPMENT_EXT = 3,
};

// Nine bytes: a length byte and eight characters, with no room for a terminator. The four names at
// 360 take 36 bytes, which is why the next field starts at 396.
struct CNF_NAME8
{
    BYTE byLength;  // 8
    char achName[8];
};

// One reserved message table of the general record.
struct CNF_MSG_TABLE
{
    LEWORD wReserved0;  // 1
    LEWORD wReserved2;  // 1
    BYTE byReserved4;
    BYTE byReserved5;
    // A type-2 entry takes 4 bytes (length 4, type, two value bytes), so eight of them fill 32
    // bytes; the ending 0 byte is the 33rd and the last three stay zero.
    BYTE abyVarList[36];  // typed-value list of eight type-2 entries, then zeros
};

// CNFMAST block 0, the channel's general record.
struct CNF_GENERAL
{
    // Bare numbers in this record's field comments are byte offsets. The static_asserts at the end
    // pin many of them, so adding, removing or resizing a field shifts every later offset and
    // fails those checks.
    BYTE byReserved0;
    BYTE byReserved1;
    BYTE byProtocol;
    BYTE byReserved3;
    char szProductTag[16];
    BYTE byReserved20;
    LEWORD wReserved21;
    LEWORD wReserved23;
    // 25 + 231 = 256, which places wEquipmentCount at the asserted 256.
    BYTE abyReserved25[231];
    LEWORD wEquipmentCount;  // 256
    LEWORD wMsgEntryCount;
    // 256 + 2 + 2 = 260.
    BYTE byTimeOutReqX4;  // 260
    BYTE byTimeOutReq;
    BYTE byMaxReq;
    BYTE abyReserved263[3];
    BYTE abyReserved266[6];
    // Reached from 260 by 1 + 1 + 1 + 3 + 6 bytes.
    BYTE byEthBaudRate;  // 272
    BYTE abyEthAddr[6];
    BYTE byEthAutoAddr;
    // 272 + 1 + 6 + 1 = 280; two more bytes and three words bring the IP address to 288.
    BYTE byLifetime;  // 280
    BYTE byReserved281;
    BYTE abyReserved282[2];
    LEWORD wReserved284;
    LEWORD wReserved286;
    BYTE abyIpAddr[4];   // 288
    BYTE abyGateway[4];  // 292
    BYTE abyMask[4];     // 296
    BYTE abyReserved300[4];
    BYTE abyReserved304[24];
    BYTE abyReserved328[4];
    BYTE byReserved332;
    BYTE byReserved333;
    BYTE abyReserved334[18];
    BYTE abyReserved352[3];
    BYTE byReserved355;
    BYTE abyReserved356[4];
    CNF_NAME8 astReservedName[4];  // 360
    BYTE abyReserved396[4];
    // Eight 42-byte tables run from 400 to 735, so byReserved736 lands on the asserted 736.
    CNF_MSG_TABLE astMsgTable[8];  // 400
    BYTE byReserved736;
    // The LEDWORD and LEWORD fields from here on sit at odd offsets (737, 741, 753 and so on).
    // Only their one-byte alignment keeps the compiler from padding them and shifting the rest of
    // the record.
    LEDWORD dwReserved737;
    LEDWORD dwReserved741;
    LEDWORD dwReserved745;
    LEDWORD dwReserved749;
    LEWORD wReserved753;
    LEDWORD dwReserved755;
    LEWORD wReserved759;
    BYTE abyReserved761[8];
    LEWORD wReserved769;
    LEDWORD dwReserved771;
    LEDWORD dwReserved775;
    LEDWORD dwReserved779;
    LEDWORD dwReserved783;
    BYTE abyReserved787[9];
    BYTE byReserved796;
    BYTE abyReserved797[5];
    // 796 + 1 + 5 = 802; the 144 reserved bytes after it end at 946, just before
    // wEipHeaderVersion.
    BYTE byAddrMode;  // 802
    BYTE abyReserved803[144];
    LEWORD wEipHeaderVersion;  // 947
    // The SNMP area runs 4 + 4 + 3 × 16 + 2 × 32 + 4 = 124 bytes, from 949 to 1072. This matches
    // CNF_GENERAL_SNMP_SIZE and ends where the I/O area starts.
    BYTE abySnmpManager1[4];   // 949
    BYTE abySnmpManager2[4];
    char szSnmpCommunitySet[16];  // 957
    char szSnmpCommunityGet[16];
    char szSnmpCommunityTrap[16];
    char szSnmpLocation[32];  // 1005
    char szSnmpContact[32];
    LEDWORD dwSnmpFlags;        // 1069
    // The I/O area holds six words (12 bytes), 1 + 1 + 2 bytes of timing and the 16 reserved
    // bytes: 32 in all, from 1073 to 1104.
    LEWORD wInputDataStart;     // 1073
    LEWORD wOutputOffset;
    LEWORD wInputOffset;
    LEWORD wInputSize;
    LEWORD wOutputSize;
    LEWORD wRunTimeFlags;
    BYTE byIoFwOpenTimeTick;  // 1085
    BYTE byIoFwOpenTimeoutTicks;
    LEWORD wEmRequestTimeout;
    BYTE abyReserved1089[16];
    // 1105 + 2 + 8 = 1115, the record size asserted below.
    BYTE byEmFwOpenTimeTick;  // 1105
    BYTE byEmFwOpenTimeoutTicks;
    BYTE abyReserved1107[8];
};

// The SNMP settings and the I/O image settings that the binary image copies as they are.
constexpr size_t CNF_GENERAL_SNMP_OFFSET = 949;
constexpr size_t CNF_GENERAL_SNMP_SIZE = 124;
// Both copy ranges are tied to field offsets by static_asserts, but their sizes are not, so a
// change between 949 and 1104 needs these sizes checked by hand.
constexpr size_t CNF_GENERAL_IO_OFFSET = 1073;
constexpr size_t CNF_GENERAL_IO_SIZE = 32;

struct CNF_TARGET_RECORD
{
    // Each noted length value is its record's size less the 4 bytes of wKind and wLength: 40 − 4 =
    // 36 here, 24 − 4 = 20 for services and 64 − 4 = 60 for communications.
    LEWORD wKind;    // 1
    LEWORD wLength;  // 36
    LEWORD wVersion;
    LEWORD wFlag;
    LEWORD wSinFamily;
    LEWORD wSinPort;
    BYTE abySinAddr[4];
    BYTE abyZero16[8];
    BYTE abySinAddrCopy[4];
    BYTE abyZero28[12];
};

struct CNF_SERVICE_RECORD
{
    LEWORD wKind;    // 256
    LEWORD wLength;  // 20
    LEWORD wVersion;
    LEWORD wFlags;
    char szName[16];
};

struct CNF_COMM_RECORD
{
    LEWORD wKind;    // 2
    LEWORD wLength;  // 60
    LEWORD wVendor;
    LEWORD wNetwork;
    LEWORD wInterface;
    LEWORD wTarget;
    LEDWORD dwHandle;
    LEDWORD dwNode;
    LEDWORD dwNodeMax;
    LEWORD wFlags;
    LEWORD wMtu;
    char szName[16];
    char szAlias[16];
    LEDWORD dwPad;
};

// Item 0 of CNFMAST block 0: three sections (targets, services, communications), each a
// u16 length (2 + its records), a u16 count and the records; zeros up to 140 bytes.
struct CNF_GENERAL_ITEM
{
    // With one record in each section, the three sections take (4 + 40) + (4 + 24) + (4 + 64) =
    // 140 bytes, filling the item exactly. Each section's length word then holds 2 + its records,
    // for example 42 for the target section.
    BYTE abyData[140];
};

// CNFMAST block 1.
struct CNF_MSG_ENTRY
{
    // 1 + 16 + 5 = 22 bytes.
    BYTE byMsgId;
    char szName[16];
    BYTE abyZero[5];
};

// CNFMAST block 2, one per device written.
struct CNF_EQUIPMENT
{
    BYTE byStation;
    BYTE byDeviceIndex;  // index of the device's CNF_EIPEM_DEVICE record
    BYTE byInUse;
    BYTE byReserved3;
    BYTE byMsgId;
    BYTE byDeviceKind;  // CNF_DEVICE_KIND_*
    char szDeviceFile[16];
    BYTE abyZero[2];
};

// This matches the equipment type noted in CNF_MSGEIP, and CNF_MSG_ID_EIP matches the message id
// noted there.
constexpr BYTE CNF_DEVICE_KIND_REMOTE = 39;
// This is a character constant: the stored byte is the code of '6', not the number 6.
constexpr BYTE CNF_DEVICE_KIND_LOCAL_SLAVE = '6';
constexpr BYTE CNF_MSG_ID_EIP = 27;

// CNFMAST block 3, a remote device's DHCP entry.
struct CNF_EQUIPMENT_EXT
{
    // 16 + 3 × 4 + 4 = 32 bytes.
    BYTE abyClientId[16];
    BYTE abyIpAddr[4];
    BYTE abyMask[4];
    BYTE abyGateway[4];
    LEDWORD dwIdKind;  // 0 by MAC address, 2 by host name
};

// ---------------------------------------------------------------------------------------
// CNFSERV, CNFADMIO

struct CNF_SERV_GENERAL
{
    // Four words, 3 + 1 bytes, a word and 14 bytes: 28 in all.
    LEWORD wReserved0;
    LEWORD wReserved2;
    LEWORD wReserved4;
    LEWORD wReserved6;
    BYTE abyReserved8[3];
    BYTE byReserved11;
    LEWORD wReserved12;
    BYTE abyReserved14[14];
};

struct CNF_SERV_ENTRY
{
    // Both entries are plain byte arrays, so their inner layout is left to the code that fills
    // them.
    BYTE abyData[66];
};

struct CNF_ADMIO_ENTRY
{
    BYTE abyData[56];
};

// CNFADMIO block 1: one entry per device written, local slaves included.
struct CNF_ADMIO_TABLE
{
    // Four parallel arrays of 256 words follow the count, giving 2 + 4 × 512 = 2050 bytes. At most
    // 256 devices fit, and index i of each array belongs to the same entry.
    LEWORD wCount;
    LEWORD awStation[256];
    LEWORD awInputSize[256];
    LEWORD awOutputSize[256];
    LEWORD awFormat[256];
};

// ---------------------------------------------------------------------------------------
// CNFEIPIO

enum EN_CNFEIPIO_BLOCK : WORD
{
    CNFEIPIO_BLOCK_SUMMARY = 0,
    CNFEIPIO_BLOCK_DEVICE = 1,
    CNFEIPIO_BLOCK_UNUSED = 2,  // declared with 48-byte records, never filled
    CNFEIPIO_BLOCK_INSTANCE = 3,
    CNFEIPIO_BLOCK_ASSEMBLY = 4,
    CNFEIPIO_BLOCK_CONNECTION = 5,
    CNFEIPIO_BLOCK_LOCAL_SLAVE = 6,
};

// The record size of CNFEIPIO_BLOCK_UNUSED, which has no struct of its own.
constexpr WORD CNF_EIPIO_UNUSED_RECORD_SIZE = 48;

struct CNF_EIPIO_SUMMARY
{
    // Five words put dwMulticastBase at offset 10; the record is 16 bytes.
    LEWORD wRemoteDeviceCount;
    LEWORD wLocalSlavePresent;
    LEWORD wLocalSlaveStation;
    LEWORD wAssemblyCount;
    LEWORD wInstanceCount;
    LEDWORD dwMulticastBase;
    LEWORD wLocalSlaveCount;
};

struct CNF_EIPIO_DEVICE
{
    LEWORD wKind;  // 1
    LEWORD wStation;
    LEWORD wFirstConnection;
    LEWORD wConnectionCount;
    LEWORD wFixed;  // 1
};

struct CNF_EIPIO_INSTANCE
{
    LEWORD wInstance;
    LEWORD wReserved;
};

enum EN_CNF_ASSEMBLY_TYPE : WORD
{
    CNF_ASSEMBLY_CONFIG = 1,
    CNF_ASSEMBLY_INPUT = 2,
    CNF_ASSEMBLY_OUTPUT = 3,
    CNF_ASSEMBLY_OTHER = 4,
};

struct CNF_EIPIO_ASSEMBLY
{
    // Seven words, 14 bytes.
    LEWORD wInstance;
    LEWORD wType;  // EN_CNF_ASSEMBLY_TYPE
    LEWORD wSize;
    LEWORD wImageOffset;
    LEWORD wReserved;
    LEWORD wLocalSlaveId;
    LEWORD wConnectionNumber;
};

struct CNF_EIPIO_LOCAL_SLAVE
{
    // 2 + 2 + 6 bytes bring wInputInstance to the asserted offset 10; the three instance words end
    // the 16 bytes.
    LEWORD wStation;
    LEWORD wFormats;
    BYTE abyReserved[6];
    LEWORD wInputInstance;
    LEWORD wOutputInstance;
    LEWORD wConfigInstance;
};

// CNFEIPIO block 5: one I/O connection; its variable parts are in the record's item.
struct CNF_EIPIO_CONNECTION
{
    // The LEDWORD at 14 puts byTimeoutMultiplier at 18. The two RPI and net-parameter pairs fill
    // 20 to 31, and byPathSizeWords lands on 32.
    BYTE byGeneralStatus;
    BYTE byReserved1;
    LEWORD wExtendedStatus;
    LEWORD wConnectionFlags;
    LEWORD wVendorId;
    LEWORD wProductType;
    LEWORD wProductCode;
    BYTE byMajorRevision;
    BYTE byMinorRevision;
    LEDWORD dwCsDataIndex;  // 0xFFFFFFFF
    BYTE byTimeoutMultiplier;
    BYTE byTransportClassTrigger;
    LEDWORD dwOtRpi;
    LEWORD wOtNetParams;
    LEDWORD dwToRpi;
    LEWORD wToNetParams;
    BYTE byPathSizeWords;
    BYTE byReserved33;
    BYTE abyReserved34[4];
    // 34 + 4 = 38; after it, the 4 + 6 reserved bytes put wImplKind at 50 and wImplSize at 52.
    LEWORD wConfig1Size;
    BYTE abyReserved40[4];
    BYTE abyReserved44[6];
    LEWORD wImplKind;  // 111
    LEWORD wImplSize;  // 42
    BYTE abyReserved54[4];
    // 54 + 4 = 58; the 4 bytes after it bring the proxy id to 64, and its 8 bytes end the 72-byte
    // record.
    LEWORD wConfig2Size;
    BYTE abyReserved60[4];
    LEWORD wProxyVendorId;  // 64: the proxy device id, 8 bytes
    LEWORD wProxyProductType;
    LEWORD wProxyProductCode;
    BYTE byProxyMajorRevision;
    BYTE byProxyMinorRevision;
};

// Bytes 4 to 33 run from wConnectionFlags through byReserved33, leaving out byGeneralStatus,
// byReserved1 and wExtendedStatus at 0 to 3.
constexpr size_t CNF_EIPIO_CONNECTION_COPY_OFFSET = 4;  // the image takes bytes 4 to 33 as they are
constexpr size_t CNF_EIPIO_CONNECTION_COPY_SIZE = 30;
constexpr size_t CNF_EIPIO_CONNECTION_PROXY_OFFSET = 64;
constexpr size_t CNF_EIPIO_CONNECTION_PROXY_SIZE = 8;

// Head of a connection's item; the five parts follow in this order, without padding.
struct CNF_EIPIO_CONNECTION_ITEM_HEADER
{
    // The item's size is 10 plus the five lengths. For example, a 6-byte path, no configuration
    // data, a four-character name (8 bytes) and the 42-byte implementation block give 10 + 6 + 0 +
    // 8 + 0 + 42 = 66.
    LEWORD wPathLength;
    LEWORD wConfig1Length;
    LEWORD wNameLength;  // bytes of UTF-16LE
    LEWORD wConfig2Length;
    // This equals sizeof(CNF_EIPIO_IMPL_BLOCK) and the wImplSize noted in the connection record.
    LEWORD wImplLength;  // 42
};

// Last part of a connection's item: where the connection's data lie in the module's image.
struct CNF_EIPIO_IMPL_BLOCK
{
    // 6 + 4 bytes put wDataInSize at 10 and its offset word at 12; 12 reserved bytes bring
    // wDataOutSize to 26, and the last 12 bytes end at 42.
    LEWORD wRevision;  // 35
    LEWORD wEquipmentNumber;
    LEWORD wConnectionNumber;
    BYTE abyReserved6[4];
    LEWORD wDataInSize;
    LEWORD wDataInOffset;
    BYTE abyReserved14[12];
    LEWORD wDataOutSize;
    LEWORD wDataOutOffset;
    BYTE abyReserved30[12];
};

// ---------------------------------------------------------------------------------------
// CNFEIPEM

enum EN_CNFEIPEM_BLOCK : WORD
{
    CNFEIPEM_BLOCK_MSGEIP = 0,
    CNFEIPEM_BLOCK_DEVICE = 1,
    CNFEIPEM_BLOCK_HOST = 2,
};

// CNFEIPEM block 0: the item-driver header of the EtherNet/IP family.
struct CNF_MSGEIP
{
    // 1 + 4 + 1 + 2 + 12 + 6 + 4 = 30 bytes come before szDriverName, and 30 + 14 = 44 starts
    // szProtocolName, as asserted below.
    BYTE byHeader;  // 0x38
    BYTE abyReserved1[4];
    BYTE byMsgId;  // 27
    LEWORD wEquipmentType;  // 39
    BYTE abyReserved8[12];
    LEWORD awReserved20[3];  // 1, 2, 1
    BYTE abyReserved26[4];
    char szDriverName[14];
    char szProtocolName[18];
    // Word 96, the last, lies at 62 + 192 = 254, so wDeviceCount follows at 256.
    LEWORD awParams[97];  // offsets 62 to 255, word i at 62 + 2 i
    LEWORD wDeviceCount;  // 256
    LEWORD wReserved258;  // 0x0630
    // 258 + 2 + 16 = 276, the record size.
    BYTE abyReserved260[16];
};

// CNFEIPEM block 1, one per device; starts with the transport parameter area.
struct CNF_EIPEM_DEVICE
{
    BYTE byMarker;  // 30
    BYTE byTransportKind;  // 6
    BYTE byAddrLength;  // 16
    BYTE byAddrFamily;  // 2
    // Stored high byte first: 44818 is 0xAF12, kept as 0xAF then 0x12, unlike the LEWORD fields in
    // the rest of the record.
    BEWORD wPort;  // 44818, network byte order
    BYTE abyIpAddr[4];  // most significant octet first
    BYTE abyAddrRest[8];
    BYTE abyKindSpecific[5];
    BYTE abyReserved23[27];
    // 23 + 27 = 50.
    BYTE byMaxRequests;  // 50
    BYTE byReserved51;
    BYTE byFixed52;  // 10
    BYTE byFixed53;  // 1
    BYTE abyReserved54[2];
    BYTE byAddrMode;  // 56
    BYTE abyReserved57[7];
    // 56 + 1 + 7 = 64.
    LEWORD wOption;  // 64
    LEDWORD dwSpHandle;
    LEWORD wSpTimeout;
    LEDWORD dwSbUnsolHandle;
    LEWORD wSbUnsolTimeout;
    BYTE abyReserved78[8];
    BYTE byPriorityTimeTick;  // 86
    BYTE byTimeoutTicks;
    // The 28 copied bytes run from 88 to 115 and so include byTransportClass at 115; adding a
    // field inside this run changes what the image receives.
    LEWORD wVendorId;  // 88: the image copies bytes 88 to 115
    LEDWORD dwOrigSerial;
    LEDWORD dwOtRpi;
    LEDWORD dwOtConnId;
    LEWORD wOtNetParams;
    LEDWORD dwToRpi;
    LEDWORD dwToConnId;
    LEWORD wToNetParams;
    BYTE byReserved114;
    BYTE byTransportClass;
    BYTE abyReserved116[8];
    LEWORD wInputSize;  // 124
    LEWORD wOutputSize;
    LEWORD wInputOffset;
    LEWORD wOutputOffset;
    LEWORD wDataFormat;
    // This single byte leaves wMaxMsgSize at the odd offset 135 and szEquipName at 137; 137 + 16 +
    // 4 = 157.
    BYTE byDeviceListIndex;  // 134
    LEWORD wMaxMsgSize;
    char szEquipName[16];
    BYTE abyReserved153[4];
};

constexpr size_t CNF_EIPEM_DEVICE_CIP_OFFSET = 88;
constexpr size_t CNF_EIPEM_DEVICE_CIP_SIZE = 28;

// With its length word the item reaches at most 2 + 278 = 280 bytes, the size asserted for
// CNF_EIPEM_PATH.
constexpr WORD CNF_EIPEM_PATH_MAX = 278;

// The device record's item: only wLength + 2 bytes go to the file.
struct CNF_EIPEM_PATH
{
    // A wLength of 12 puts 14 bytes in the file; the rest of abyPath does not go there.
    LEWORD wLength;
    BYTE abyPath[CNF_EIPEM_PATH_MAX];
};

struct CNF_EIPEM_HOST
{
    // 129 characters leave room for 128 and a terminator; with 3 zero bytes the record is 132.
    char szHost[129];
    BYTE abyZero[3];
};

// ---------------------------------------------------------------------------------------

#define CNF_CHECK_RECORD(T, n)                                                                       \
    static_assert(sizeof(T) == (n), #T " size");                                                    \
    static_assert(alignof(T) == 1, #T " alignment")

// Every record must be exactly its file size and byte-aligned. The byte-array field types keep
// alignment at 1, so a field of a plain integer type would fail the alignment check.
CNF_CHECK_RECORD(CNF_FILE_INFO, 42);
CNF_CHECK_RECORD(CNF_GENERAL, 1115);
CNF_CHECK_RECORD(CNF_MSG_TABLE, 42);
CNF_CHECK_RECORD(CNF_TARGET_RECORD, 40);
CNF_CHECK_RECORD(CNF_SERVICE_RECORD, 24);
CNF_CHECK_RECORD(CNF_COMM_RECORD, 64);
CNF_CHECK_RECORD(CNF_GENERAL_ITEM, 140);
CNF_CHECK_RECORD(CNF_MSG_ENTRY, 22);
CNF_CHECK_RECORD(CNF_EQUIPMENT, 24);
CNF_CHECK_RECORD(CNF_EQUIPMENT_EXT, 32);
CNF_CHECK_RECORD(CNF_SERV_GENERAL, 28);
CNF_CHECK_RECORD(CNF_SERV_ENTRY, 66);
CNF_CHECK_RECORD(CNF_ADMIO_ENTRY, 56);
CNF_CHECK_RECORD(CNF_ADMIO_TABLE, 2050);
CNF_CHECK_RECORD(CNF_EIPIO_SUMMARY, 16);
CNF_CHECK_RECORD(CNF_EIPIO_DEVICE, 10);
CNF_CHECK_RECORD(CNF_EIPIO_INSTANCE, 4);
CNF_CHECK_RECORD(CNF_EIPIO_ASSEMBLY, 14);
CNF_CHECK_RECORD(CNF_EIPIO_LOCAL_SLAVE, 16);
CNF_CHECK_RECORD(CNF_EIPIO_CONNECTION, 72);
CNF_CHECK_RECORD(CNF_EIPIO_CONNECTION_ITEM_HEADER, 10);
CNF_CHECK_RECORD(CNF_EIPIO_IMPL_BLOCK, 42);
CNF_CHECK_RECORD(CNF_MSGEIP, 276);
CNF_CHECK_RECORD(CNF_EIPEM_DEVICE, 157);
CNF_CHECK_RECORD(CNF_EIPEM_PATH, 280);
CNF_CHECK_RECORD(CNF_EIPEM_HOST, 132);

static_assert(offsetof(CNF_GENERAL, wEquipmentCount) == 256);
static_assert(offsetof(CNF_GENERAL, byEthBaudRate) == 272);
static_assert(offsetof(CNF_GENERAL, abyIpAddr) == 288);
static_assert(offsetof(CNF_GENERAL, abyMask) == 296);
static_assert(offsetof(CNF_GENERAL, astReservedName) == 360);
static_assert(offsetof(CNF_GENERAL, astMsgTable) == 400);
static_assert(offsetof(CNF_GENERAL, byReserved736) == 736);
static_assert(offsetof(CNF_GENERAL, wReserved769) == 769);
static_assert(offsetof(CNF_GENERAL, byAddrMode) == 802);
static_assert(offsetof(CNF_GENERAL, wEipHeaderVersion) == 947);
// The SNMP and I/O offsets are checked against the constants above, so moving either area fails
// here rather than copying the wrong bytes.
static_assert(offsetof(CNF_GENERAL, abySnmpManager1) == CNF_GENERAL_SNMP_OFFSET);
static_assert(offsetof(CNF_GENERAL, szSnmpLocation) == 1005);
static_assert(offsetof(CNF_GENERAL, dwSnmpFlags) == 1069);
static_assert(offsetof(CNF_GENERAL, wInputDataStart) == CNF_GENERAL_IO_OFFSET);
static_assert(offsetof(CNF_GENERAL, byIoFwOpenTimeTick) == 1085);
static_assert(offsetof(CNF_GENERAL, byEmFwOpenTimeTick) == 1105);
static_assert(offsetof(CNF_EIPIO_CONNECTION, byTimeoutMultiplier) == 18);
static_assert(offsetof(CNF_EIPIO_CONNECTION, byPathSizeWords) == 32);
static_assert(offsetof(CNF_EIPIO_CONNECTION, wConfig1Size) == 38);
static_assert(offsetof(CNF_EIPIO_CONNECTION, wImplKind) == 50);
static_assert(offsetof(CNF_EIPIO_CONNECTION, wConfig2Size) == 58);
static_assert(offsetof(CNF_EIPIO_CONNECTION, wProxyVendorId) == CNF_EIPIO_CONNECTION_PROXY_OFFSET);
static_assert(offsetof(CNF_EIPIO_IMPL_BLOCK, wDataInSize) == 10);
static_assert(offsetof(CNF_EIPIO_IMPL_BLOCK, wDataOutSize) == 26);
static_assert(offsetof(CNF_MSGEIP, szDriverName) == 30);
static_assert(offsetof(CNF_MSGEIP, szProtocolName) == 44);
static_assert(offsetof(CNF_MSGEIP, awParams) == 62);
static_assert(offsetof(CNF_MSGEIP, wDeviceCount) == 256);
static_assert(offsetof(CNF_EIPEM_DEVICE, byMaxRequests) == 50);
static_assert(offsetof(CNF_EIPEM_DEVICE, wOption) == 64);
static_assert(offsetof(CNF_EIPEM_DEVICE, byPriorityTimeTick) == 86);
static_assert(offsetof(CNF_EIPEM_DEVICE, wVendorId) == CNF_EIPEM_DEVICE_CIP_OFFSET);
static_assert(offsetof(CNF_EIPEM_DEVICE, byTransportClass) == 115);
static_assert(offsetof(CNF_EIPEM_DEVICE, wInputSize) == 124);
static_assert(offsetof(CNF_EIPEM_DEVICE, byDeviceListIndex) == 134);
static_assert(offsetof(CNF_EIPEM_DEVICE, szEquipName) == 137);
static_assert(offsetof(CNF_EIPIO_LOCAL_SLAVE, wInputInstance) == 10);
static_assert(offsetof(CNF_EQUIPMENT, szDeviceFile) == 6);

#undef CNF_CHECK_RECORD
