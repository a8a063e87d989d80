// Image lists: icons of one size, usually cut from a strip of 16-pixel
// images whose mask colour (white) becomes transparent.
#pragma once

#include "platform/ui/Gdi.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <vector>

inline constexpr UINT ILC_MASK = 0x1;
inline constexpr UINT ILC_COLOR = 0x0;
inline constexpr UINT ILC_COLOR24 = 0x18;
inline constexpr UINT ILC_COLOR32 = 0x20;
inline constexpr UINT ILD_NORMAL = 0x0;
inline constexpr UINT ILD_TRANSPARENT = 0x1;
inline constexpr UINT ILD_SELECTED = 0x4;
constexpr COLORREF CLR_NONE = 0xFFFFFFFF;

class TARVIC_EXPORT CImageList
{
public:
    CImageList() = default;
    BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
    // A strip from the resources (see SetUiResources), cut into cx-wide images.
    BOOL Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask);
    // A strip given as an image or a file.
    BOOL Create(const QImage& strip, int cx, int nGrow, COLORREF crMask);
    BOOL CreateFromFile(LPCTSTR lpszPath, int cx, int nGrow, COLORREF crMask);
    BOOL DeleteImageList();
    bool IsValid() const { return m_bValid; }

    int GetImageCount() const { return static_cast<int>(m_images.size()); }
    // Adds every cx-wide image of the strip; returns the index of the first, -1 on failure.
    int Add(const QImage& strip, COLORREF crMask);
    int Add(HICON hIcon);
    int Add(const QPixmap& pixmap);
    BOOL Replace(int nImage, const QPixmap& pixmap);
    BOOL Remove(int nImage);
    HICON ExtractIcon(int nImage) const;
    // The image as an icon; an empty icon for an index outside the list.
    QIcon GetIcon(int nImage) const;
    BOOL Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle) const;
    BOOL GetImageSize(int& cx, int& cy) const;

private:
    std::vector<QPixmap> m_images;
    int m_cx = 16;
    int m_cy = 16;
    bool m_bValid = false;
};
