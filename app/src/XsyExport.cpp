/*
 * Writes a channel's variables exchange file from five loaded text templates: a head, an IN data
 * variable and, only when the channel has outputs, an OUT one, then per direction a main structure
 * listing the devices followed by one structure per device. Write checks the health table's
 * alignment, opens the file atomically, and routes all text through Put, which buffers it and
 * flushes at 64 KiB; a CFileException anywhere aborts the file. WriteTopic lays each topic out in
 * byte order: typed items become members, gaps become Filler members, and bit items appear only as
 * comments on the bytes that hold them.
 */
#include "XsyExport.h"

#include "ConsoleApp.h"
#include "ExportResources.h"
#include "TagDatabase.h"

#include "platform/DiskFull.h"
#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/Time.h"
#include "vantor/OutputInfoInterface.h"

#include <algorithm>

extern COutputInfoInterface* g_pOutputInfo;

namespace {

// Indexed by tag type code 1 to 4; bit items (code 0) are never typed through this table.
const char* const kTypeNames[] = {nullptr, "BYTE", "WORD", "DWORD", "REAL"};

// Size in whole bytes of a non-bit item; 0 for anything the layout cannot hold.
unsigned long long ItemBytes(const CTagItem& item)
{
    // Rounds the bit size up, e.g. 12 bits give (12 + 7) / 8 = 1 byte... 19 bits give 3.
    return (CTagDatabase::ItemBits(item) + 7) / 8;
}

CString TypeWord(unsigned nCode)
{
    // Codes above 4 give an empty word rather than reading a string past the type strings.
    return nCode <= 4 ? LoadExportString(IDS_EXPORT_TYPE_BASE + nCode) : CString();
}

} // namespace

CString CXsyExport::EscapeXml(const CString& strText)
{
    std::string out;
    // Copies byte by byte up to the terminating NUL, replacing only the five XML special
    // characters.
    for (const char* p = strText.GetString(); *p; ++p) {
        switch (*p) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += *p;
        }
    }
    return CString(out.c_str());
}

CString CXsyExport::DiskFullText(const std::string& strPlace) const
{
    return CheckedFormat(LoadExportString(IDS_EXPORT_DISK_FULL), m_strPath, strPlace.c_str());
}

void CXsyExport::Report(const CString& strText)
{
    // Shows the text in a box and, when an output window exists, also writes it there at level 0.
    AfxMessageBox(strText, MB_OK);
    if (g_pOutputInfo) g_pOutputInfo->WriteMessage(strText, 0);
}

BOOL CXsyExport::LoadTemplates()
{
    static const UINT kIds[] = {IDR_XSY_HEAD, IDR_XSY_DATA_VARIABLE, IDR_XSY_STRUCTURE_HEAD, IDR_XSY_MEMBER,
                                IDR_XSY_MEMBER_COMMENT};
    // The load order fixes the meaning of each slot: 0 head, 1 data variable, 2 structure head, 3
    // member, 4 member with comment; the first failing load ends with FALSE.
    for (int i = 0; i < 5; ++i) {
        if (!LoadExportTemplate(kIds[i], m_templates[i])) return FALSE;
    }
    return TRUE;
}

void CXsyExport::Put(const CString& strText)
{
    // Written in large pieces: one system call per member made a save slow.
    m_buffer.append(strText.GetString(), static_cast<size_t>(strText.GetLength()));
    // At 65536 buffered bytes the buffer goes to disk; Write flushes whatever is left before
    // closing.
    if (m_buffer.size() >= 64 * 1024) Flush();
}

void CXsyExport::Flush()
{
    // A failed write throws CFileException, which Write catches to abort the file.
    if (!m_buffer.empty()) m_file.Write(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
    m_buffer.clear();
}

void CXsyExport::Member(const CString& strName, const CString& strType, const CString& strComment)
{
    // An empty comment selects the member template without a comment field.
    if (strComment.IsEmpty())
        Put(CheckedFormat(m_templates[3], EscapeXml(strName), EscapeXml(strType)));
    else
        Put(CheckedFormat(m_templates[4], EscapeXml(strName), EscapeXml(strType), EscapeXml(strComment)));
}

BOOL CXsyExport::Write(CTagDatabase& db)
{
    m_pDb = &db;
    CString strName;
    GetXsyFileName(strName);
    m_strPath = db.GetConfigFolder() + strName;
    if (!LoadTemplates()) {
        Report(CheckedFormat(LoadExportString(IDS_EXPORT_WRITE_ERROR), m_strPath) + " " +
               LoadExportString(IDS_EXPORT_HTML_MISSING));
        return FALSE;
    }
    DWORD dwOutput = 0, dwInput = 0, dwMaxConnections = 0;
    db.GetExportLimits(dwOutput, dwInput, dwMaxConnections, m_byAlignment);
    // An alignment of 0 is treated as 1 so the remainders below never divide by zero.
    if (m_byAlignment == 0) m_byAlignment = 1;
    // The image puts the input data after one health bit per connection, in whole bytes. A table that is no
    // whole number of PLC alignment units would have the PLC place the devices after a gap the image
    // lacks: no structure describes that, and the previous file is kept.
    m_nHealthBytes = (static_cast<unsigned long long>(dwMaxConnections) + 7) / 8;
    // For example 20 connections give (20 + 7) / 8 = 3 health bytes; with alignment 2, 3 % 2 = 1
    // and nothing is written, while 16 connections give 2 bytes and pass.
    if (m_nHealthBytes % m_byAlignment != 0) {
        Report(CheckedFormat(LoadExportString(IDS_EXPORT_HEALTH_UNALIGNED), m_strPath,
                             static_cast<unsigned long>(dwMaxConnections), m_nHealthBytes,
                             static_cast<unsigned>(m_byAlignment)));
        return FALSE;
    }
    // Written beside the old file and renamed over it at Close: a failed export keeps the previous file.
    CDiskFullWatch diskFull;
    CFileException error;
    if (!m_file.Open(m_strPath, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive | CFile::modeAtomic,
                     &error)) {
        // The disk-full watch decides which of the two messages explains the failed open.
        Report(diskFull.IsDiskFull() ? DiskFullText(diskFull.GetPlace())
                                     : CheckedFormat(LoadExportString(IDS_EXPORT_CANNOT_CREATE), m_strPath,
                                                     error.GetErrorMessage()));
        return FALSE;
    }
    m_strModule = db.GetModuleName();
    // Escaped once for the data variables; the raw name is kept because WriteStructures builds
    // composed names and escapes them itself.
    const CString strModule = EscapeXml(m_strModule);
    try {
        Put(m_templates[0]);
        Put(CheckedFormat(m_templates[1], strModule, "IN", strModule, "IN", static_cast<unsigned long>(dwInput)));
        // The OUT variable and the OUT structures are both written only when the channel's total
        // output size is nonzero.
        const BOOL bOutputs = db.GetTotalOutputSize() != 0;
        if (bOutputs)
            Put(CheckedFormat(m_templates[1], strModule, "OUT", strModule, "OUT", static_cast<unsigned long>(dwOutput)));
        Put("        </dataBlock>\r\n");
        // Taken once so every structure head of the file carries the same time stamp.
        m_strTimeStamp = CTime::GetCurrentTime().Format("dt#%Y-%m-%d-%H:%M:%S");
        WriteStructures(0);
        if (bOutputs) WriteStructures(1);
        Put("</VariablesExchangeFile>\r\n");
        Flush();
        m_file.Close();
    } catch (const CFileException&) {
        // The unwritten rest of the buffer is dropped so it cannot end up in the next file.
        m_buffer.clear();
        m_file.Abort();
        Report(diskFull.IsDiskFull() ? DiskFullText(diskFull.GetPlace())
                                     : CheckedFormat(LoadExportString(IDS_EXPORT_WRITE_ERROR), m_strPath));
        return FALSE;
    }
    return TRUE;
}

void CXsyExport::WriteStructures(int nDirection)
{
    // WriteTopic reads the direction from these members rather than from a parameter.
    m_nDirection = nDirection;
    m_pszDirection = nDirection ? "OUT" : "IN";
    std::vector<const CTagEquipment*> devices;
    // A device enters the direction only when m_bActif is exactly 1 and at least one of its topics
    // has a positive size there, in SortedEquipments order.
    for (const CTagEquipment* pEquipment : m_pDb->SortedEquipments()) {
        if (pEquipment->m_bActif != 1) continue;
        for (const auto& pTopic : pEquipment->m_topics) {
            if (pTopic->GetSize(nDirection) > 0) {
                devices.push_back(pEquipment);
                break;
            }
        }
    }
    // For module M1 the inputs give ST_M1_IN, and a device Pump gets the type ST_M1_IN_Pump.
    const CString strMain = CString("ST_") + m_strModule + "_" + m_pszDirection;
    Put(CheckedFormat(m_templates[2], EscapeXml(strMain), "1.0", m_strTimeStamp));
    Put("\t\t<structure>\r\n");
    // A channel without connections has no health table before its inputs.
    if (nDirection == 0 && m_nHealthBytes != 0) {
        CString strTable;
        // For example 3 health bytes give ARRAY[0..2] OF BYTE; only the IN structure carries this
        // table.
        strTable.Format("ARRAY[0..%llu] OF BYTE", m_nHealthBytes - 1);
        Member("Status", strTable, LoadExportString(IDS_EXPORT_HEALTH_TABLE));
    }
    const CString strWord = LoadExportString(nDirection ? IDS_EXPORT_OUTPUT : IDS_EXPORT_INPUT);
    for (const CTagEquipment* pEquipment : devices)
        Member(pEquipment->m_strName, strMain + "_" + pEquipment->m_strName,
               CheckedFormat(LoadExportString(IDS_EXPORT_DEVICE_COMMENT), pEquipment->m_strName, strWord));
    Put("\t\t</structure>\r\n");
    Put("\t</DDTSource>\r\n");
    for (const CTagEquipment* pEquipment : devices) {
        // Reset per device, so filler names need only avoid that device's own item names.
        m_usedNames = CTagDatabase::UsedItemNames(*pEquipment);
        Put(CheckedFormat(m_templates[2], EscapeXml(strMain + "_" + pEquipment->m_strName), "1.0", m_strTimeStamp));
        Put("\t\t<structure>\r\n");
        // Passed by reference through every topic, so Padding and BitArray numbers share one
        // counter and keep rising across the device's topics.
        unsigned nFiller = 0;
        try {
            for (const auto& pTopic : pEquipment->m_topics) WriteTopic(*pEquipment, *pTopic, nFiller);
        } catch (const ST_DIRECTION_STOP&) {
            // A bad type code ends this direction; the open structure is still closed, so the file stays well-formed.
            Put("\t\t</structure>\r\n");
            Put("\t</DDTSource>\r\n");
            return;
        }
        Put("\t\t</structure>\r\n");
        Put("\t</DDTSource>\r\n");
    }
}

void CXsyExport::WriteTopic(const CTagEquipment& equipment, const CTagTopic& topic, unsigned& nFiller)
{
    // A negative size counts as 0. The size is in bits: bit items' offsets are compared as bits,
    // typed items' offsets as bytes times 8.
    const int nSizeBits = std::max(topic.GetSize(m_nDirection), 0);
    const unsigned long long nTopicBits = static_cast<unsigned long long>(nSizeBits);
    std::vector<const CTagItem*> bits, others;
    for (const CTagItem& item : topic.m_items) {
        if (item.m_nIOType != m_nDirection) continue;
        // Damaged records (an empty array, an item past its block) are left out, never laid out.
        const BOOL bArrayEmpty = item.m_enCategory == 2 && item.m_dwNbIfArray == 0;
        BOOL bOutside = FALSE;
        // A bit item is outside when its bit offset reaches the topic's end; a typed item when its
        // last bit passes it, e.g. 16 bits at byte 3 end at bit 40, past a 32-bit topic. Other
        // type codes are not checked here and stop the direction below.
        if (item.m_nTagType == 0)
            bOutside = item.m_dwOffset >= nTopicBits;
        else if (item.m_nTagType >= 1 && item.m_nTagType <= 4)
            bOutside = static_cast<unsigned long long>(item.m_dwOffset) * 8 + CTagDatabase::ItemBits(item) > nTopicBits;
        if (bArrayEmpty || bOutside) {
            if (g_pOutputInfo)
                g_pOutputInfo->WriteMessage(
                    CheckedFormat(LoadExportString(IDS_EXPORT_ITEM_SKIPPED), ItemName(item), equipment.m_strName), 1);
            continue;
        }
        (item.m_nTagType == 0 ? bits : others).push_back(&item);
    }
    auto byOffset = [](const CTagItem* a, const CTagItem* b) { return a->m_dwOffset < b->m_dwOffset; };
    // Stable sorts keep items of equal offset in their record order.
    std::stable_sort(bits.begin(), bits.end(), byOffset);
    std::stable_sort(others.begin(), others.end(), byOffset);

    // p is the byte position reached by the layout so far, g the gap in bytes to fill before the
    // next item.
    unsigned long long p = 0, g = 0;
    for (const CTagItem* pItem : others) {
        const unsigned long long nOffset = pItem->m_dwOffset;
        if (pItem->m_nTagType < 1 || pItem->m_nTagType > 4) {
            Report(CheckedFormat(LoadExportString(IDS_EXPORT_BAD_TYPE), ItemName(*pItem),
                                 static_cast<unsigned long>(static_cast<unsigned>(pItem->m_nTagType))));
            throw ST_DIRECTION_STOP{};
        }
        // For example p = 2 and an item at byte 5 give a 3-byte filler over bytes 2 to 4, then p =
        // 5; an item starting before p gets no gap and is laid at p.
        if (p <= nOffset)
            g += nOffset - p;
        else
            g = 0;
        if (g != 0) {
            Filler(bits, g, p, nFiller);
            p = nOffset;
        }
        CString strType;
        if (pItem->m_enCategory == 2)
            strType.Format("ARRAY[0..%lu] OF ", static_cast<unsigned long>(pItem->m_dwNbIfArray - 1));
        strType += kTypeNames[pItem->m_nTagType];
        const unsigned long long nBytes = ItemBytes(*pItem);
        // The item's bit range: at byte 4 with 2 bytes it covers bits 32 to 47, and a bit item at
        // bit 35 is noted as "Bit 3=name.".
        const unsigned long long nFirst = nOffset * 8, nEnd = nFirst + nBytes * 8;
        CString strComment;
        for (const CTagItem* pBit : bits) {
            if (pBit->m_dwOffset >= nFirst && pBit->m_dwOffset < nEnd)
                strComment.AppendFormat("Bit %lu=%s. ", static_cast<unsigned long>(pBit->m_dwOffset - nFirst),
                                        ItemName(*pBit).GetString());
        }
        // A nonzero original type adds a note naming that type's word.
        if (pItem->m_byOriginalType != 0)
            strComment += CheckedFormat(LoadExportString(IDS_EXPORT_NOT_ALIGNED), TypeWord(pItem->m_byOriginalType));
        Member(ItemName(*pItem), strType, strComment);
        // p advances by the item's size, whatever its recorded offset was.
        p += nBytes;
        g = 0;
    }
    // t is the topic size in whole bytes (36 bits give 4). With t = 5, p = 4 and alignment 2, g =
    // 1 plus 1 for alignment, so one 2-byte filler ends the topic.
    const unsigned long long t = nTopicBits / 8;
    if (p < t) g = t - p;
    if (t % m_byAlignment != 0) g += m_byAlignment - t % m_byAlignment;
    if (g != 0) Filler(bits, g, p, nFiller);
}

void CXsyExport::Filler(const std::vector<const CTagItem*>& bits,
                        unsigned long long nBytes, unsigned long long nPosition, unsigned& nFiller)
{
    // The filler's bit range, used to find bit items it must carry.
    const unsigned long long nFirst = nPosition * 8, nEnd = (nPosition + nBytes) * 8;
    const BOOL bHasBits = std::any_of(bits.begin(), bits.end(), [&](const CTagItem* p) {
        return p->m_dwOffset >= nFirst && p->m_dwOffset < nEnd;
    });
    const CString strPadding = LoadExportString(IDS_EXPORT_PADDING);
    // With no bit item inside, the whole gap becomes one member: Padding<n> as BYTE, or
    // ARRAY[0..n-1] OF BYTE for several bytes, e.g. 3 bytes give ARRAY[0..2] OF BYTE.
    if (!bHasBits) {
        CString strName;
        strName.Format("Padding%u", nFiller++);
        CTagDatabase::NormalizeItemName(strName, FALSE);
        CString strType = "BYTE";
        if (nBytes > 1) strType.Format("ARRAY[0..%llu] OF BYTE", nBytes - 1);
        Member(CTagDatabase::MakeItemNameUnique(m_usedNames, strName), strType, strPadding);
        return;
    }
    // Otherwise each byte becomes its own BitArray<n> BYTE, including bytes without bits; at
    // position 2 a bit item at bit 17 falls in byte 2 and is noted as "Bit 1=name.".
    for (unsigned long long nByte = nPosition; nByte < nPosition + nBytes; ++nByte) {
        CString strName;
        strName.Format("BitArray%u", nFiller++);
        CTagDatabase::NormalizeItemName(strName, FALSE);
        CString strComment;
        for (const CTagItem* pBit : bits) {
            if (pBit->m_dwOffset >= nByte * 8 && pBit->m_dwOffset < nByte * 8 + 8)
                strComment.AppendFormat("Bit %lu=%s. ", static_cast<unsigned long>(pBit->m_dwOffset - nByte * 8),
                                        ItemName(*pBit).GetString());
        }
        Member(CTagDatabase::MakeItemNameUnique(m_usedNames, strName), "BYTE", strComment + strPadding);
    }
}
