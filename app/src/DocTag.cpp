/*
 * Keeps a channel's board, channel and item database together and writes the item files, through a
 * replaceable writer when one is set. The database is pointed at the document's equipment map at
 * construction.
 */
#include "DocTag.h"

#include "ConsoleApp.h"

IMPLEMENT_DYNCREATE(CDocTag, CDocument)

namespace {
CDocTag::SaveConfTagFunction& SaveConfTagWriter()
{
    static CDocTag::SaveConfTagFunction s_pfn;
    return s_pfn;
}
} // namespace

CDocTag::CDocTag()
{
    // Without an application both stay 0, and the database is given those.
    if (CConsoleApp* pApp = AfxGetConsoleApp()) {
        m_nBoard = pApp->GetCurrentBoard();
        m_nChannel = pApp->GetCurrentChannel();
    }
    m_tagDatabase.SetEquipmentMap(&m_equipmentMap);
    m_tagDatabase.SetBoard(m_nBoard);
    m_tagDatabase.SetChannel(m_nChannel);
}

BOOL CDocTag::IsModified()
{
    return m_bModified;
}

void CDocTag::SetModifiedFlag(BOOL bModified)
{
    m_bModified = bModified;
}

CDocTag::SaveConfTagFunction CDocTag::SetSaveConfTagFunction(SaveConfTagFunction pfn)
{
    SaveConfTagFunction previous = std::move(SaveConfTagWriter());
    SaveConfTagWriter() = std::move(pfn);
    return previous;
}

BOOL CDocTag::SaveConfTag()
{
    return SaveConfTagWriter() ? SaveConfTagWriter()(*this) : m_tagDatabase.SaveConfTag();
}
