/*
 * Writes a text listing of a parameter tree to a file. Write catches every exception from
 * WriteListing, discards the entries and reports that the listing stopped. WriteListing runs the
 * root's SYS_LISTING rule, then builds an entry for each root child whose profile names a listing
 * rule that accepts the device. Each entry gets a level-0 title and its own rule's listing, and
 * the root rule closes the listing. Rules write back through WriteTitle and WriteParamSection: the
 * title sets m_nIndent, which WriteLine puts before every line. Rule instances are cached in
 * m_rules by class name, so devices of one class share one rule.
 */
#include "common/BaseLstFile.h"

#include "common/ListingResource.h"
#include "common/PluginGlobals.h"

#include "vantor/AppDynamic.h"
#include "vantor/AppException.h"
#include "vantor/AppParamArray.h"
#include "vantor/AppParamEnumMulti.h"
#include "vantor/AppResources.h"

#include "platform/TextColumns.h"

#include <memory>

namespace {

// The exception carries this file's tag and the line number. Extra arguments are a format and its
// values.
#define LST_THROW(...) throw CAppException("baselstfile", __LINE__, __VA_ARGS__)

// These are compared with CAppDynamic::GetClassIndex in WriteParamLine to choose the hex-dump
// layout and the multi-choice layout.
enum : UINT { CLASS_INDEX_ARRAY = 6, CLASS_INDEX_ENUM_MULTI = 7 };

// Name, separator, value, gap, unit.
const CUIntArray& SectionWidths()
{
    // The widths are built once. Together they give 72 characters before the indent.
    static const CUIntArray s_widths = [] {
        CUIntArray widths;
        for (UINT n : {35u, 2u, 23u, 2u, 10u})
            widths.Add(n);
        return widths;
    }();
    return s_widths;
}

} // namespace

CListingEntry::CListingEntry(CAppParamGroup* pNode, CBaseRuleListing* pRule) : m_pNode(pNode), m_pRule(pRule)
{
    if (pNode == nullptr || pRule == nullptr)
        LST_THROW("Bad pointer");
}

CBaseLstFile::CBaseLstFile(CFile* pFile, CAppResources* pResources, UINT nLineWidth, UINT /*nSecondWidth*/)
    : m_pFile(pFile), m_nLineWidth(nLineWidth), m_pResources(pResources)
{
}

// The destructor frees entries left behind by a listing that was interrupted.
CBaseLstFile::~CBaseLstFile()
{
    DeleteEntries();
}

// Every file access below throws when there is no file, except Flush, which then does nothing.
void CBaseLstFile::Write(const void* lpBuf, UINT nCount)
{
    if (m_pFile == nullptr)
        LST_THROW("Bad pointer");
    m_pFile->Write(lpBuf, nCount);
}

ULONGLONG CBaseLstFile::Seek(LONGLONG lOff, UINT nFrom)
{
    if (m_pFile == nullptr)
        LST_THROW("Bad pointer");
    return m_pFile->Seek(lOff, nFrom);
}

ULONGLONG CBaseLstFile::GetPosition() const
{
    if (m_pFile == nullptr)
        LST_THROW("Bad pointer");
    return m_pFile->GetPosition();
}

ULONGLONG CBaseLstFile::GetLength() const
{
    if (m_pFile == nullptr)
        LST_THROW("Bad pointer");
    return m_pFile->GetLength();
}

void CBaseLstFile::Flush()
{
    if (m_pFile != nullptr)
        m_pFile->Flush();
}

// Each line starts with m_nIndent spaces. The line end is CRLF.
void CBaseLstFile::WriteLine(CString strText, BOOL bNewLine)
{
    if (bNewLine)
        strText += "\r\n";
    CString strLine(' ', static_cast<int>(m_nIndent));
    strLine += strText;
    Write(strLine.GetString(), static_cast<UINT>(strLine.GetLength()));
}

void CBaseLstFile::WriteFill(char c)
{
    // The fill covers the width that is left after the indent: width 80 with indent 2 gives 78
    // characters. The fill is empty once the indent reaches the width.
    const int nCount = m_nLineWidth > m_nIndent ? static_cast<int>(m_nLineWidth - m_nIndent) : 0;
    WriteLine(CString(c, nCount), TRUE);
}

// Level 0 is framed by dashes at indent 0, and its body is at indent 2. Level 1 writes a blank
// line and ">> title :" at indent 2, with its body at 5. Level 2 writes dashes, a blank line and
// the title, with its body at 7. Any other level throws.
void CBaseLstFile::WriteTitle(CString strTitle, int nLevel)
{
    if (nLevel == 1)
        strTitle = ListingTitle(strTitle);
    switch (nLevel) {
    case 0:
        m_nIndent = 0;
        WriteFill('-');
        WriteLine(strTitle, TRUE);
        WriteFill('-');
        m_nIndent = 2;
        break;
    case 1:
        m_nIndent = 2;
        WriteLine(CString(), TRUE);
        WriteLine(">> " + strTitle + " :", TRUE);
        m_nIndent = 5;
        break;
    case 2:
        m_nIndent = 0;
        WriteFill('-');
        WriteLine(CString(), TRUE);
        WriteLine(strTitle, TRUE);
        m_nIndent = 7;
        break;
    default:
        LST_THROW("Invalid Data");
    }
}

// When the counts differ, nothing is written. Each padded text is stored back into arrColumns, so
// a caller that reuses the array gets already-padded fixed columns.
void CBaseLstFile::WriteColumns(CUIntArray& arrWidths, CStringArray& arrColumns)
{
    if (arrWidths.GetSize() != arrColumns.GetSize())
        return;
    CString strLine;
    for (INT_PTR i = 0; i < arrColumns.GetSize(); ++i) {
        // By characters: a French name with accents lines up with the others.
        const CString strColumn = PadColumns(arrColumns[i], static_cast<int>(arrWidths[i]));
        arrColumns[i] = strColumn;
        strLine += strColumn;
    }
    WriteLine(strLine, TRUE);
}

void CBaseLstFile::WriteHexDump(CByteArray& arrBytes)
{
    const UINT nLimit = m_nLineWidth > m_nIndent ? m_nLineWidth - m_nIndent : 0;
    CString strLine;
    for (INT_PTR i = 0; i < arrBytes.GetSize(); ++i) {
        // Each byte takes "XX ", three characters. A line is written once its length plus 4
        // reaches the limit. With limit 20, six bytes fill 18 characters, and the seventh starts a
        // new line. A line always holds at least one byte.
        if (static_cast<UINT>(strLine.GetLength()) + 4 >= nLimit && !strLine.IsEmpty()) {
            WriteLine(strLine, TRUE);
            strLine.Empty();
        }
        strLine += CheckedFormat("%02X ", static_cast<unsigned>(arrBytes[i]));
    }
    if (!strLine.IsEmpty())
        WriteLine(strLine, TRUE);
}

// Column 0 is the name, 2 the value and 4 the unit. Columns 1 and 3 keep whatever the caller set.
void CBaseLstFile::WriteParamLine(CAppParam* pParam, CUIntArray& arrWidths, CStringArray& arrColumns)
{
    if (pParam == nullptr || pParam->IsFlagsEnable(CAppParam::EN_FLAG_HIDDEN))
        return;
    if (m_pResources == nullptr)
        LST_THROW("Bad pointer");
    if (arrColumns.GetSize() < 5)
        arrColumns.SetSize(5);
    arrColumns[0] = pParam->GetName(m_pResources);
    arrColumns[2].Empty();
    arrColumns[4].Empty();
    switch (CAppDynamic::GetClassIndex(pParam)) {
    case CLASS_INDEX_ARRAY: {
        WriteColumns(arrWidths, arrColumns);
        CByteArray arrBytes;
        pParam->GetData(arrBytes);
        WriteHexDump(arrBytes);
        break;
    }
    // One row is written for each entry whose current value is nonzero. When none is set, one row
    // with an empty value still shows the name.
    case CLASS_INDEX_ENUM_MULTI: {
        auto* pEnum = static_cast<CAppParamEnumMulti*>(pParam);
        BOOL bListed = FALSE;
        for (UINT i = 0; i < pEnum->GetCount(); ++i) {
            DWORD dwDefault = 0;
            DWORD dwCurrent = 0;
            DWORD dwValue = 0;
            CString strText;
            pEnum->GetEntry(i, dwDefault, dwCurrent, dwValue, strText);
            if (dwCurrent == 0)
                continue;
            arrColumns[2] = strText;
            WriteColumns(arrWidths, arrColumns);
            // Only the first listed entry carries the name.
            arrColumns[0].Empty();
            bListed = TRUE;
        }
        if (!bListed)
            WriteColumns(arrWidths, arrColumns);
        break;
    }
    default:
        arrColumns[4] = pParam->GetUnit(m_pResources);
        arrColumns[2] = pParam->GetFmtValue(m_pResources);
        WriteColumns(arrWidths, arrColumns);
        break;
    }
}

// The keys are listed in the order of arrKeys, and keys the group lacks are skipped. Column 1
// carries the separator and column 3 a space.
void CBaseLstFile::WriteParamSection(CAppParamGroup* pGroup, CString strTitle, CStringArray& arrKeys,
    CString strSeparator)
{
    if (m_pResources == nullptr)
        LST_THROW("Bad pointer");
    if (pGroup == nullptr)
        LST_THROW("Bad pointer");
    WriteTitle(strTitle, 1);
    CUIntArray arrWidths;
    arrWidths.Copy(SectionWidths());
    CStringArray arrColumns;
    arrColumns.SetSize(5);
    arrColumns[1] = strSeparator;
    arrColumns[3] = " ";
    for (INT_PTR i = 0; i < arrKeys.GetSize(); ++i) {
        CAppParam* pParam = pGroup->_GetAt(arrKeys[i]);
        if (pParam != nullptr)
            WriteParamLine(pParam, arrWidths, arrColumns);
    }
}

// A failure stops the listing partway, so the file keeps what was already written.
void CBaseLstFile::Write(CAppParamGroup* pRoot)
{
    try {
        WriteListing(pRoot);
    } catch (const CAppException& e) {
        DeleteEntries();
        WriteOutput(CheckedFormat(LoadListingString(IDS_LST_STOPPED), e.GetMessageA()), 0);
    } catch (const CFileException& e) {
        DeleteEntries();
        WriteOutput(CheckedFormat(LoadListingString(IDS_LST_STOPPED), e.GetErrorMessage()), 0);
    } catch (...) {
        DeleteEntries();
        WriteOutput(CheckedFormat(LoadListingString(IDS_LST_STOPPED), CString("Internal Error")), 0);
    }
}

// With no SYS_LISTING rule for the root, nothing is written. All entries are built before any
// device is written, and the root rule's EndListing comes last.
void CBaseLstFile::WriteListing(CAppParamGroup* pRoot)
{
    if (pRoot == nullptr || m_pResources == nullptr)
        LST_THROW("Bad pointer");
    CAppParamGroup* pProfile = m_pResources->FindProfile(pRoot);
    CBaseRuleListing* pRootRule = nullptr;
    if (!m_pResources->LoadRule(pRootRule, "SYS_LISTING", pProfile) || pRootRule == nullptr)
        return;
    std::unique_ptr<CBaseRuleListing> pHold(pRootRule);
    pRootRule->WriteListing(pRoot, this);

    for (POSITION pos = pRoot->GetStartPosition(); pos != nullptr;) {
        CAppParam* pChild = pRoot->GetNextPtr(pos);
        if (pChild == nullptr)
            LST_THROW("Bad pointer");
        CAppParamGroup* pGroup = pChild->GetGroup();
        if (pGroup == nullptr)
            LST_THROW("Bad pointer");
        if (CListingEntry* pEntry = CreateEntry(pGroup))
            m_entries.Add(pEntry);
    }

    for (INT_PTR i = 0; i < m_entries.GetSize(); ++i) {
        auto* pEntry = static_cast<CListingEntry*>(m_entries[i]);
        CString strNumber = "???";
        CAppParamGroup* pDevice = pEntry->GetNode();
        if (pDevice->_GetAt("KESTRANE NUMBER") != nullptr)
            pDevice->FindFmtValue("KESTRANE NUMBER", strNumber, m_pResources);
        const CString strWord = LoadListingString(IDS_LST_DEVICE);
        const CString strTitle = strWord.IsEmpty() ? "Equipment " + strNumber
                                                   : CheckedFormat("%s %s", strWord, strNumber);
        WriteTitle(strTitle, 0);
        pEntry->GetRule()->WriteListing(pDevice, this);
    }
    DeleteEntries();
    pRootRule->EndListing(this);
}

// Null means the device is not listed: either its profile has no SYS_LISTING entry, or the rule's
// GetEquipmentState rejects it. A rule class is created once. pHold guards it until m_rules
// accepts it, and the cache keeps it from then on. Entries only point at their rule.
CListingEntry* CBaseLstFile::CreateEntry(CAppParamGroup* pNode)
{
    if (m_pResources == nullptr)
        LST_THROW("Bad pointer");
    CAppParamGroup* pProfile = m_pResources->FindProfile(pNode);
    if (pProfile == nullptr)
        LST_THROW("Bad pointer");
    CAppParam* pEntry = nullptr;
    if (!m_pResources->LookupWithDefault(pProfile, "SYS_LISTING", pEntry))
        return nullptr;
    const CString strName = pEntry->GetName(nullptr);
    CString strClass = CAppDynamic::GetClassByAlias(strName, "Rule ");
    if (strClass.IsEmpty())
        LST_THROW("Rule error on name:%s", strName);
    CBaseRuleListing* pRule = m_rules.Find(strClass);
    if (pRule == nullptr) {
        CBaseRuleListing* pNew = nullptr;
        // A name that gives no listing rule is a fault of the profile: the listing stops there.
        if (!CAppDynamic::GetRegisterClass(pNew, strClass))
            LST_THROW("Rule error on name:%s", strName);
        std::unique_ptr<CBaseRuleListing> pHold(pNew);
        pNew->SetProfile(pEntry);
        if (m_rules.Add(strClass, pNew) == nullptr)
            LST_THROW("Bad pointer");
        pRule = pHold.release();
    }
    if (!pRule->GetEquipmentState(pNode))
        return nullptr;
    return new CListingEntry(pNode, pRule);
}

// Only the entries are freed. The rules stay in m_rules.
void CBaseLstFile::DeleteEntries()
{
    for (INT_PTR i = 0; i < m_entries.GetSize(); ++i)
        delete static_cast<CListingEntry*>(m_entries[i]);
    m_entries.RemoveAll();
}
