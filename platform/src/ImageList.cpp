/*
 * Icon handles are heap ST_ICON records that carry only a resource id, or a file path with a size,
 * and no image data. LoadIconFile merely checks that the file exists as a regular file and can be
 * opened. CImageList keeps value copies of added icons and hands out their indexes.
 */
#include "platform/ImageList.h"

#include <filesystem>
#include <fstream>

HICON LoadIconResource(UINT nResourceId)
{
    if (nResourceId == 0)
        return nullptr;
    // The caller owns the record and frees it with DestroyIcon.
    HICON hIcon = new ST_ICON;
    hIcon->nResourceId = nResourceId;
    return hIcon;
}

HICON LoadIconFile(const CString& strFile, int cx, int cy)
{
    std::error_code ec;
    const std::filesystem::path path(strFile.GetString());
    if (strFile.IsEmpty() || !std::filesystem::is_regular_file(path, ec))
        return nullptr;
    // The file is opened only to prove it is readable, and its contents are never read.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    HICON hIcon = new ST_ICON;
    hIcon->strFile = strFile;
    hIcon->cx = cx;
    hIcon->cy = cy;
    return hIcon;
}

BOOL DestroyIcon(HICON hIcon)
{
    delete hIcon;
    return TRUE;
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int /*nGrow*/)
{
    if (cx <= 0 || cy <= 0)
        return FALSE;
    m_cx = cx;
    m_cy = cy;
    m_nFlags = nFlags;
    // Creating the list again drops every icon it held before.
    m_icons.clear();
    if (nInitial > 0)
        m_icons.reserve(static_cast<size_t>(nInitial));
    m_bCreated = TRUE;
    return TRUE;
}

int CImageList::Add(HICON hIcon)
{
    if (!m_bCreated || hIcon == nullptr)
        return -1;
    // A copy is stored, so the caller may destroy the handle right after Add.
    m_icons.push_back(*hIcon);
    return static_cast<int>(m_icons.size()) - 1;
}

const ST_ICON* CImageList::GetIcon(int nImage) const
{
    if (nImage < 0 || nImage >= GetImageCount())
        return nullptr;
    // The pointer stays valid only until a later Add makes the vector grow.
    return &m_icons[static_cast<size_t>(nImage)];
}
