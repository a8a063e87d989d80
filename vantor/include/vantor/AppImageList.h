// The image list of the parameter icons, kept free of any window system so
// that the parameter model needs none: an icon is a record naming where its
// image comes from (an icon resource id of the library or an image file), and
// the controls that show parameter icons build their window-system image list
// from these records.
#pragma once

#include "platform/String.h"

#include <vector>

struct ST_APP_ICON
{
    UINT nResourceId = 0; // 0 when the icon comes from a file
    CString strFile;      // empty when it comes from a resource
    int cx = 16;
    int cy = 16;
};
// An icon handle: owned by whoever loaded it until DestroyIcon.
using HAPPICON = ST_APP_ICON*;

class TARVIC_EXPORT CAppImageList
{
public:
    CAppImageList() = default;
    virtual ~CAppImageList() = default;
    CAppImageList(const CAppImageList&) = delete;
    CAppImageList& operator=(const CAppImageList&) = delete;

    // An icon for a resource id; null for id 0.
    static HAPPICON LoadIconResource(UINT nResourceId);
    // An icon from an image file; null when the file is not a readable regular file.
    static HAPPICON LoadIconFile(const CString& strFile, int cx, int cy);
    // Frees a handle; null is accepted.
    static void DestroyIcon(HAPPICON hIcon);

    // FALSE for a size that is not positive.
    BOOL Create(int cx, int cy, int nInitial, int nGrow);
    BOOL IsCreated() const { return m_bCreated; }
    // Appends a copy of the icon; its index, or -1 when the list is not
    // created or the icon is null.
    int Add(HAPPICON hIcon);
    int GetImageCount() const { return static_cast<int>(m_icons.size()); }
    // The record of an image; null outside the list.
    const ST_APP_ICON* GetIcon(int nImage) const;
    void GetIconSize(int& cx, int& cy) const
    {
        cx = m_cx;
        cy = m_cy;
    }

private:
    BOOL m_bCreated = FALSE;
    int m_cx = 0;
    int m_cy = 0;
    std::vector<ST_APP_ICON> m_icons;
};
