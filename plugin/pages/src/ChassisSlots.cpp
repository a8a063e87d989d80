/*
 * Finds the legal slots a library entry gives a module in one chassis, and tests a slot number
 * against such a text. GetModuleLegalSlots looks through the entry's Chassis element for the child
 * whose EDS_Name equals the chassis file and returns its LegalSlot text. IsSlotInLegalText then
 * splits that text at spaces and compares each number with the slot.
 */
#include "pages/ChassisSlots.h"

#include "edscore/XmlTree.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr size_t CHASSIS_FILE_MAX = 50;

CString ReadAttribute(XML_ELEMENT* pElement, const char* pszName, size_t nMax)
{
    // One byte more than nMax and the forced terminator below keep the result to at most nMax
    // characters; a missing attribute or a failed read gives an empty text.
    std::vector<char> buffer(nMax + 1, '\0');
    if (XmlGetAttribute(pElement, "", pszName, buffer.data(), buffer.size(), "") != XML_OK)
        return CString();
    buffer[nMax] = '\0';
    return CString(buffer.data());
}

} // namespace

BOOL GetModuleLegalSlots(XML_ELEMENT* pEntry, CString& strLegalSlots, const CString& strChassisFile)
{
    strLegalSlots.Empty();
    XML_ELEMENT* pChassis = pEntry != nullptr ? XmlFindElement(pEntry, "Chassis") : nullptr;
    if (pChassis == nullptr)
        return FALSE;
    // Every child counts, whatever its element name.
    for (XML_ELEMENT* pRack = XmlGetFirstChild(pChassis, ""); pRack != nullptr; pRack = XmlGetNextSibling(pRack)) {
        // The name is read to at most CHASSIS_FILE_MAX characters before it is compared, and the
        // first matching child wins.
        if (ReadAttribute(pRack, "EDS_Name", CHASSIS_FILE_MAX) != strChassisFile)
            continue;
        strLegalSlots = ReadAttribute(pRack, "LegalSlot", CHASSIS_LEGAL_SLOTS_MAX);
        return TRUE;
    }
    return FALSE;
}

BOOL IsSlotInLegalText(const CString& strLegalSlots, DWORD dwSlot)
{
    const std::string str = strLegalSlots.GetString();
    size_t nPos = 0;
    while (nPos < str.size()) {
        // When no space follows, find gives npos and the piece runs to the end; two spaces in a
        // row give an empty piece that is skipped.
        const size_t nEnd = std::min(str.find(' ', nPos), str.size());
        const std::string strPiece = str.substr(nPos, nEnd - nPos);
        nPos = nEnd + 1;
        // Only plain decimal numbers that fit a slot count.
        if (strPiece.empty() || strPiece.size() > 9 ||
            strPiece.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (std::strtoul(strPiece.c_str(), nullptr, 10) == dwSlot)
            return TRUE;
    }
    return FALSE;
}
