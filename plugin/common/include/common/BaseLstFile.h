// CBaseLstFile: the channel listing writer. It works over the file that the main
// program opened (it neither opens nor closes it), lets the listing rule that the
// root's profile names ("SYS_LISTING") write the channel part, then gives every
// active device under the root a title and lets the device's rule write it.
//
// Rules write through the text primitives below or as raw bytes through the
// CFile interface; both reach the program's file in the order they are called.
#pragma once

#include "common/BaseRuleListing.h"
#include "common/KeyedList.h"

#include "platform/Collections.h"
#include "platform/File.h"

class CAppParam;
class CAppResources;

// A device to list and the rule that lists it (the rule is not owned).
class CListingEntry
{
public:
    // A null node or rule throws "Bad pointer".
    CListingEntry(CAppParamGroup* pNode, CBaseRuleListing* pRule);
    CAppParamGroup* GetNode() const { return m_pNode; }
    CBaseRuleListing* GetRule() const { return m_pRule; }

private:
    CAppParamGroup* m_pNode;
    CBaseRuleListing* m_pRule;
};

class CBaseLstFile : public CFile
{
public:
    // pFile is the program's open listing file; nSecondWidth is taken and not used.
    CBaseLstFile(CFile* pFile, CAppResources* pResources, UINT nLineWidth, UINT nSecondWidth);
    ~CBaseLstFile() override;
    CBaseLstFile(const CBaseLstFile&) = delete;
    CBaseLstFile& operator=(const CBaseLstFile&) = delete;

    // Raw bytes at the file's position, without indent; a null file throws "Bad pointer".
    void Write(const void* lpBuf, UINT nCount) override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetPosition() const override;
    ULONGLONG GetLength() const override;
    void Flush() override;
    // The program closes its file itself.
    void Close() override {}
    void Abort() override {}

    CAppResources* GetResources() const { return m_pResources; }
    UINT GetIndent() const { return m_nIndent; }
    void SetIndent(UINT nIndent) { m_nIndent = nIndent; }

    // The indent and the text, with "\r\n" when bNewLine is set.
    void WriteLine(CString strText, BOOL bNewLine);
    // A line of c from the indent to the line width.
    void WriteFill(char c);
    // Level 0 (dashes, title, dashes; indent 2 after), 1 (an empty line and
    // ">> title :"; indent 5) or 2 (dashes, empty line, title; indent 7);
    // another level throws "Invalid Data".
    void WriteTitle(CString strTitle, int nLevel);
    // One line of the columns cut or padded to their widths (in place);
    // nothing when the two arrays differ in size.
    void WriteColumns(CUIntArray& arrWidths, CStringArray& arrColumns);
    // "%02X " per byte, a new line before the line width is reached.
    void WriteHexDump(CByteArray& arrBytes);
    // One parameter as column lines, by kind; nothing for a hidden one.
    void WriteParamLine(CAppParam* pParam, CUIntArray& arrWidths, CStringArray& arrColumns);
    // A level-1 title and one line per key that the group has.
    void WriteParamSection(CAppParamGroup* pGroup, CString strTitle, CStringArray& arrKeys, CString strSeparator);

    // The whole channel listing. An exception ends it where it arose: what was
    // written stays, and one error line names the cause in the output window.
    void Write(CAppParamGroup* pRoot);
    // The node's entry, or null when it is not listed.
    CListingEntry* CreateEntry(CAppParamGroup* pNode);

private:
    void WriteListing(CAppParamGroup* pRoot);
    void DeleteEntries();

    CFile* m_pFile;
    UINT m_nLineWidth;
    UINT m_nIndent = 0;
    CPtrArray m_entries;
    CKeyedList<CBaseRuleListing> m_rules{TRUE};
    CAppResources* m_pResources;
};
