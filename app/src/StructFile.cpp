/*
 * Builds the .Bin and .Def names of a structured file pair and resets the state that the reader
 * and writer share. With folder "cfg/", base "ConfTag", board 1 and channel 0, SetChannelNames
 * gives "cfg/ConfTag1_0.Bin" and "cfg/ConfTag1_0.Def".
 */
#include "StructFile.h"

#include "platform/Format.h"

void CStructFile::SetChannelNames(const char* pszFolder, const char* pszBase, int nBoard, int nChannel)
{
    m_strBinName = CheckedFormat("%s%s%d_%d.Bin", pszFolder, pszBase, nBoard, nChannel);
    m_strDefName = CheckedFormat("%s%s%d_%d.Def", pszFolder, pszBase, nBoard, nChannel);
}

void CStructFile::SetFileNames(const CString& strBin, const CString& strDef)
{
    m_strBinName = strBin;
    m_strDefName = strDef;
}

void CStructFile::Reset()
{
    Close();
    m_names.clear();
    m_fields.clear();
    m_section.clear();
    m_bValid = FALSE;
    m_dwSectionId = m_dwParentId = m_dwSectionName = 0;
    // Name numbers restart at 1, because the writer's NameNumber uses 0 to mean failure.
    m_dwNextName = 1;
}
