/*
 * Holds a process-wide IUiResources pointer that resolves strings and images by ID, and
 * CImageList, a vector of pixmaps of one fixed cell size. Creating from a strip loads an image,
 * makes an empty list sized cx by the strip height, then cuts the strip into cx-wide cells, making
 * the mask colour transparent. Create must succeed before Add, which otherwise returns -1. Icons
 * returned as HICON are heap QIcons, freed with DestroyIcon.
 */
#include "platform/ui/ImageList.h"
#include "platform/ui/UiResources.h"

#include "WndHook.h"

#include <QBitmap>
#include <QPainter>

namespace {
// Not owned. While it is null, every loader returns an empty string, a null image or a null icon.
IUiResources* g_pResources = nullptr;
}

// Returns the previous pointer so a caller can restore it; no ownership is taken.
IUiResources* SetUiResources(IUiResources* pResources)
{
    IUiResources* pOld = g_pResources;
    g_pResources = pResources;
    return pOld;
}

IUiResources* GetUiResources() { return g_pResources; }

CString LoadUiString(UINT nID) { return g_pResources ? g_pResources->LoadString(nID) : CString(); }

// The caller owns the returned QIcon. Null comes back when no resources are set or the image is
// missing.
QIcon* LoadUiIcon(UINT nID)
{
    QImage img = g_pResources ? g_pResources->LoadImage(nID) : QImage();
    return img.isNull() ? nullptr : new QIcon(QPixmap::fromImage(img));
}

// Cells must be 1..1024 pixels per side. The flags and counts are ignored, and existing images are
// cleared, so calling Create again empties the list.
BOOL CImageList::Create(int cx, int cy, UINT, int, int)
{
    if (cx <= 0 || cy <= 0 || cx > 1024 || cy > 1024)
        return FALSE;
    m_images.clear();
    m_cx = cx;
    m_cy = cy;
    m_bValid = true;
    return TRUE;
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask)
{
    QImage strip = g_pResources ? g_pResources->LoadImage(nBitmapID) : QImage();
    return Create(strip, cx, nGrow, crMask);
}

BOOL CImageList::Create(const QImage& strip, int cx, int, COLORREF crMask)
{
    // The cell height is the strip's height; a strip narrower than one cell fails.
    if (strip.isNull() || cx <= 0 || strip.width() < cx)
        return FALSE;
    if (!Create(cx, strip.height(), ILC_MASK, 0, 0))
        return FALSE;
    return Add(strip, crMask) >= 0;
}

BOOL CImageList::CreateFromFile(LPCTSTR lpszPath, int cx, int nGrow, COLORREF crMask)
{
    QImage strip;
    if (!lpszPath || !strip.load(ToQString(lpszPath)))
        return FALSE;
    return Create(strip, cx, nGrow, crMask);
}

BOOL CImageList::DeleteImageList()
{
    m_images.clear();
    m_bValid = false;
    return TRUE;
}

int CImageList::Add(const QImage& strip, COLORREF crMask)
{
    if (!m_bValid || strip.isNull() || strip.width() < m_cx)
        return -1;
    QImage img = strip.convertToFormat(QImage::Format_ARGB32);
    // Only RGB is compared, so alpha is ignored. Matching pixels become fully transparent.
    if (crMask != CLR_NONE) {
        const QRgb key = qRgb(GetRValue(crMask), GetGValue(crMask), GetBValue(crMask));
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                if ((line[x] & 0x00FFFFFF) == (key & 0x00FFFFFF))
                    line[x] = 0;
        }
    }
    int nFirst = GetImageCount();
    // Leftover columns are dropped. For example, a 100-px strip with 16-px cells gives 6 images,
    // and the last 4 columns are unused. Images are cut at most m_cy high.
    int nCount = img.width() / m_cx;
    for (int i = 0; i < nCount; ++i) {
        QImage part = img.copy(i * m_cx, 0, m_cx, std::min(img.height(), m_cy));
        m_images.push_back(QPixmap::fromImage(part));
    }
    // Returns the index of the first image added.
    return nFirst;
}

int CImageList::Add(HICON hIcon)
{
    if (!m_bValid || !hIcon)
        return -1;
    return Add(hIcon->pixmap(m_cx, m_cy));
}

int CImageList::Add(const QPixmap& pixmap)
{
    if (!m_bValid || pixmap.isNull())
        return -1;
    // Scaled to exactly the cell size, ignoring aspect ratio.
    m_images.push_back(pixmap.scaled(m_cx, m_cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return GetImageCount() - 1;
}

BOOL CImageList::Replace(int nImage, const QPixmap& pixmap)
{
    if (nImage < 0 || nImage >= GetImageCount() || pixmap.isNull())
        return FALSE;
    m_images[static_cast<size_t>(nImage)] = pixmap.scaled(m_cx, m_cy);
    return TRUE;
}

// -1 clears all images. Otherwise later images shift down by one index.
BOOL CImageList::Remove(int nImage)
{
    if (nImage == -1) {
        m_images.clear();
        return TRUE;
    }
    if (nImage < 0 || nImage >= GetImageCount())
        return FALSE;
    m_images.erase(m_images.begin() + nImage);
    return TRUE;
}

// The caller owns the returned icon and frees it with DestroyIcon.
HICON CImageList::ExtractIcon(int nImage) const
{
    if (nImage < 0 || nImage >= GetImageCount())
        return nullptr;
    return new QIcon(m_images[static_cast<size_t>(nImage)]);
}

QIcon CImageList::GetIcon(int nImage) const
{
    if (nImage < 0 || nImage >= GetImageCount())
        return QIcon();
    return QIcon(m_images[static_cast<size_t>(nImage)]);
}

// Drawn at the pixmap's stored size with its top-left at pt; the style flags are ignored. Needs a
// DC with a painter.
BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT) const
{
    if (!pDC || !pDC->GetPainter() || nImage < 0 || nImage >= GetImageCount())
        return FALSE;
    pDC->GetPainter()->drawPixmap(pt.x, pt.y, m_images[static_cast<size_t>(nImage)]);
    return TRUE;
}

// The out parameters are filled even when the list is invalid, and the return value reports
// validity.
BOOL CImageList::GetImageSize(int& cx, int& cy) const
{
    cx = m_cx;
    cy = m_cy;
    return m_bValid;
}
