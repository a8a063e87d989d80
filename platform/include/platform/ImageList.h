// Icons and image lists without a window system: an icon is a small record
// naming where its image comes from (an icon resource id of a module's bundle
// or an image file); the window layer turns these records into pixels when it
// draws. Image lists keep their own copies, as on Windows.
#pragma once

#include "platform/String.h"

#include <vector>

struct ST_ICON
{
    UINT nResourceId = 0; // 0 when the icon comes from a file
    CString strFile;      // empty when it comes from a resource
    int cx = 16;
    int cy = 16;
};
using HICON = ST_ICON*;

// An icon for a resource id (the window layer resolves the image); never null
// for a non-zero id.
TARVIC_EXPORT HICON LoadIconResource(UINT nResourceId);
// An icon read from an image file of the given size; null when the file is
// not a readable regular file.
TARVIC_EXPORT HICON LoadIconFile(const CString& strFile, int cx, int cy);
// Frees an icon handle; null is accepted.
TARVIC_EXPORT BOOL DestroyIcon(HICON hIcon);

enum : UINT { ILC_MASK = 0x0001, ILC_COLOR = 0x0000 };

class TARVIC_EXPORT CImageList
{
public:
    CImageList() = default;
    virtual ~CImageList() = default;
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    // FALSE for a non-positive size.
    BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
    BOOL IsCreated() const { return m_bCreated; }
    // Appends a copy of the icon; its index, or -1 when the list is not
    // created or the icon is null.
    int Add(HICON hIcon);
    int GetImageCount() const { return static_cast<int>(m_icons.size()); }
    // The record of an image, null outside the list.
    const ST_ICON* GetIcon(int nImage) const;
    void GetIconSize(int& cx, int& cy) const
    {
        cx = m_cx;
        cy = m_cy;
    }

private:
    BOOL m_bCreated = FALSE;
    int m_cx = 0;
    int m_cy = 0;
    UINT m_nFlags = 0;
    std::vector<ST_ICON> m_icons;
};
