/*
 * Gives out icon handles as heap records holding either a resource id or a file with its size, and
 * keeps an image list of them. Add copies the record into the list, so the caller can destroy its
 * handle right after.
 */
#include "vantor/AppImageList.h"

#include <filesystem>
#include <fstream>

HAPPICON CAppImageList::LoadIconResource(UINT nResourceId)
{
    // An id of 0 gives a null handle.
    if (nResourceId == 0)
        return nullptr;
    HAPPICON hIcon = new ST_APP_ICON;
    hIcon->nResourceId = nResourceId;
    return hIcon;
}

HAPPICON CAppImageList::LoadIconFile(const CString& strFile, int cx, int cy)
{
    std::error_code ec;
    const std::filesystem::path path(strFile.GetString());
    // The file must be a regular file that can be opened for reading; its content is not read
    // here.
    if (strFile.IsEmpty() || !std::filesystem::is_regular_file(path, ec))
        return nullptr;
    if (!std::ifstream(path, std::ios::binary))
        return nullptr;
    HAPPICON hIcon = new ST_APP_ICON;
    hIcon->strFile = strFile;
    hIcon->cx = cx;
    hIcon->cy = cy;
    return hIcon;
}

void CAppImageList::DestroyIcon(HAPPICON hIcon)
{
    delete hIcon;
}

// Refuses non-positive sizes. It drops all earlier icons, and nInitial only reserves space.
BOOL CAppImageList::Create(int cx, int cy, int nInitial, int /*nGrow*/)
{
    if (cx <= 0 || cy <= 0)
        return FALSE;
    m_cx = cx;
    m_cy = cy;
    m_icons.clear();
    if (nInitial > 0)
        m_icons.reserve(static_cast<size_t>(nInitial));
    m_bCreated = TRUE;
    return TRUE;
}

// Returns the new image's index, or -1 before Create or for a null handle.
int CAppImageList::Add(HAPPICON hIcon)
{
    if (!m_bCreated || hIcon == nullptr)
        return -1;
    m_icons.push_back(*hIcon);
    return static_cast<int>(m_icons.size()) - 1;
}

// Out-of-range indexes give null. The returned pointer is valid only until the next Add.
const ST_APP_ICON* CAppImageList::GetIcon(int nImage) const
{
    if (nImage < 0 || nImage >= GetImageCount())
        return nullptr;
    return &m_icons[static_cast<size_t>(nImage)];
}
