/*
 * Makes menus owner-drawn and paints them with toolbar images. ToolbarResource builds toolbar
 * bytes from CToolBarTemplates, and LoadToolbarData parses them into an image list plus a
 * command-to-image table. Remap then gives each menu item a record in m_records, whose address
 * becomes the item data that MeasureItem, DrawItem, MenuChar and GetMenuText read back. Toolbars
 * should be loaded before RemapMenu, though a later RemapMenu fills in images for items that had
 * none. RenderPopup drives MeasureItem and DrawItem itself to paint a whole popup into an image.
 */
#include "MenuPainter.h"

#include "ChromeResources.h"
#include "FrameResources.h"
#include "OutputBar.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

QString ToQ(const char* psz) { return QString::fromUtf8(psz); }

// The check marks in the system's greys, mapped to the system colours.
QImage MappedChecks()
{
    // Forced to RGB32 so each pixel can be compared and replaced as one QRgb; the alpha bits are
    // set before comparing so only the colour decides.
    QImage image = ChromeImage(IDB_MENU_CHECK).convertToFormat(QImage::Format_RGB32);
    const QRgb shadow = ToQColor(GetSysColor(COLOR_BTNSHADOW)).rgb();
    const QRgb face = ToQColor(GetSysColor(COLOR_BTNFACE)).rgb();
    const QRgb light = ToQColor(GetSysColor(COLOR_BTNHIGHLIGHT)).rgb();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x] | 0xFF000000u;
            if (c == qRgb(128, 128, 128))
                line[x] = shadow;
            else if (c == qRgb(192, 192, 192))
                line[x] = face;
            else if (c == qRgb(255, 255, 255))
                line[x] = light;
        }
    }
    return image;
}

// RECT right and bottom are exclusive, so width is right minus left: {2,3,12,8} gives a 10x5
// rectangle at (2,3).
QRect ToQRect(const RECT& rc) { return QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top); }

} // namespace

CMenuPainter::CMenuPainter(BOOL bContextMenu) : m_bContextMenu(bContextMenu)
{
    // m_colors is read by index in DrawItem and RenderPopup: 0 menu text, 1 highlighted text, 2
    // button face, 3 menu, 4 highlight, 5 button highlight, 6 button shadow, 7 grey text.
    static const int kSys[] = {COLOR_MENUTEXT, COLOR_HIGHLIGHTTEXT, COLOR_BTNFACE, COLOR_MENU, COLOR_HIGHLIGHT,
                               COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_GRAYTEXT, COLOR_BTNFACE,
                               COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW};
    for (size_t i = 0; i < std::size(kSys); ++i)
        m_colors[i] = GetSysColor(kSys[i]);
    // The check image list holds 19-pixel-wide images, matching the 19x19 square DrawItem centres
    // a check in.
    m_checks.Create(MappedChecks(), 19, 0, GetSysColor(COLOR_BTNFACE));
}

CMenuPainter::~CMenuPainter() = default;

QFont CMenuPainter::GetFont() const
{
    return QApplication::font("QMenu");
}

std::vector<BYTE> CMenuPainter::ToolbarResource(UINT nIDResource)
{
    std::vector<UINT> ids;
    // The count is written as a 16-bit word below, so more than 0xFFFF buttons is refused.
    if (!CToolBarTemplates::Find(nIDResource, ids) || ids.size() > 0xFFFF)
        return {};
    std::vector<BYTE> data;
    auto put = [&data](UINT v) {
        data.push_back(static_cast<BYTE>(v & 0xFF));
        data.push_back(static_cast<BYTE>((v >> 8) & 0xFF));
    };
    // Layout read back by LoadToolbarData: width, height, count, then one id each, every value as
    // two little-endian bytes; ids {100, 101} give 16,0,15,0,2,0,100,0,101,0.
    put(16);
    put(15);
    put(static_cast<UINT>(ids.size()));
    for (UINT nID : ids)
        put(nID);
    return data;
}

int CMenuPainter::LoadToolbar(UINT nIDResource)
{
    // Load replaces the images and commands; the AddToolbar overloads append to them.
    return LoadToolbarData(ToolbarResource(nIDResource), LoadAppImage(nIDResource), false);
}

int CMenuPainter::AddToolbar(UINT nIDResource)
{
    return LoadToolbarData(ToolbarResource(nIDResource), LoadAppImage(nIDResource), true);
}

int CMenuPainter::AddToolbar(UINT nIDResource, const QImage& strip)
{
    return LoadToolbarData(ToolbarResource(nIDResource), strip, true);
}

int CMenuPainter::LoadToolbarData(const std::vector<BYTE>& data, const QImage& strip, bool bAdd)
{
    auto word = [&data](size_t n) { return static_cast<UINT>(data[n] | (data[n + 1] << 8)); };
    if (data.size() < 6)
        return 0;
    const UINT cx = word(0), cy = word(2), nCount = word(4);
    // The ids need 2 bytes each after the 6-byte header; a count of 3 needs at least 12 bytes.
    if (cx == 0 || cy == 0 || data.size() < 6 + 2 * static_cast<size_t>(nCount))
        return 0;
    // A fresh list is built when replacing, or when adding but nothing was loaded yet; the icon
    // size is taken only from the first toolbar ever built, so later toolbars do not change item
    // layout.
    const bool bFirst = !bAdd || !m_images.IsValid();
    int nBase = 0;
    if (bFirst) {
        m_images.DeleteImageList();
        if (!m_images.Create(static_cast<int>(cx), static_cast<int>(cy), 0, 0, 1))
            return 0;
        if (!m_bIconSizeSet) {
            m_sizeIcon = CSize(static_cast<LONG>(cx), static_cast<LONG>(cy));
            m_bIconSizeSet = true;
        }
        m_commands.clear();
    }
    nBase = m_images.GetImageCount();
    // A null strip adds no images yet still maps the ids; ImageOf then returns -1 for indices past
    // the image count.
    if (!strip.isNull())
        m_images.Add(strip, RGB(192, 192, 192));
    int nImage = nBase;
    for (UINT i = 0; i < nCount; ++i) {
        const UINT nID = word(6 + 2 * i);
        // Id 0 takes no image: with nBase 4 and ids {100, 0, 101}, 100 maps to image 4 and 101 to
        // image 5.
        if (nID != 0)
            m_commands.push_back({nImage++, nID});
    }
    return 1;
}

int CMenuPainter::ImageOf(UINT nID) const
{
    // The first entry for an id wins; an id from a toolbar whose strip was shorter than its id
    // list gets -1.
    for (const ST_COMMAND_IMAGE& c : m_commands)
        if (c.nID == nID)
            return c.nImage < m_images.GetImageCount() ? c.nImage : -1;
    return -1;
}

ST_MENU_RECORD* CMenuPainter::NewRecord(int nImage, int nID, const CString& strText)
{
    // Zero-filled so the text stays terminated: at most TEXT_MAX (127) bytes are copied into 128.
    ST_MENU_RECORD rec{};
    rec.nImage = nImage;
    rec.nID = nID;
    const CString strCut = CutUtf8(strText, TEXT_MAX);
    std::memcpy(rec.szText, strCut.GetString(), static_cast<size_t>(strCut.GetLength()));
    // A deque keeps earlier records at their addresses when one is appended, which matters because
    // those addresses are stored as menu item data.
    m_records.push_back(rec);
    return &m_records.back();
}

void CMenuPainter::RemapMenu(CMenu* pMenu)
{
    if (pMenu && pMenu->IsValid())
        Remap(pMenu, true);
}

void CMenuPainter::Remap(CMenu* pMenu, bool bTop)
{
    // Positions are visited from last to first, and ModifyMenu by position keeps the item count
    // unchanged.
    for (int i = pMenu->GetMenuItemCount() - 1; i >= 0; --i) {
        const UINT nPos = static_cast<UINT>(i);
        const UINT nState = pMenu->GetMenuState(nPos, MF_BYPOSITION);
        const UINT nKeep = nState & (MF_CHECKED | MF_GRAYED | MF_DISABLED);
        const bool bOwner = pMenu->IsOwnerDrawn(i);
        if (CMenu* pSub = pMenu->GetSubMenu(i)) {
            // Sub-menus are done first; an already owner-drawn popup is skipped, so remapping a
            // menu again adds no records.
            Remap(pSub, false);
            if (bOwner)
                continue;
            CString strText;
            pMenu->GetMenuString(nPos, strText, MF_BYPOSITION);
            // Popups on the top level of a menu bar become titles; in a context-menu painter every
            // popup is a sub-popup. The kind code goes in both nImage and nID, so DrawItem never
            // treats it as an image.
            const int nKind = bTop && !m_bContextMenu ? KIND_TITLE : KIND_SUBPOPUP;
            ST_MENU_RECORD* pRec = NewRecord(nKind, nKind, strText);
            // nKeep carries the checked, grey and disabled states over into the owner-drawn item.
            pMenu->ModifyMenu(nPos, MF_BYPOSITION | MF_POPUP | MF_OWNERDRAW | nKeep, reinterpret_cast<UINT_PTR>(pSub),
                              reinterpret_cast<LPCTSTR>(pRec));
            continue;
        }
        if (bOwner) {
            // A toolbar loaded since gives the item its image.
            auto* pRec = reinterpret_cast<ST_MENU_RECORD*>(pMenu->GetMenuItemData(i));
            // Items remapped before their toolbar was loaded get their image now.
            if (pRec && pRec->nImage == -1 && pRec->nID > 0)
                pRec->nImage = ImageOf(static_cast<UINT>(pRec->nID));
            continue;
        }
        if (nState & MF_SEPARATOR) {
            ST_MENU_RECORD* pRec = NewRecord(KIND_SEPARATOR, KIND_SEPARATOR, "--");
            pMenu->ModifyMenu(nPos, MF_BYPOSITION | MF_SEPARATOR | MF_OWNERDRAW, 0, reinterpret_cast<LPCTSTR>(pRec));
            continue;
        }
        const UINT nID = pMenu->GetMenuItemID(i);
        CString strText;
        pMenu->GetMenuString(nPos, strText, MF_BYPOSITION);
        // ImageOf may give -1; DrawItem then draws a check column instead.
        ST_MENU_RECORD* pRec = NewRecord(ImageOf(nID), static_cast<int>(nID), strText);
        pMenu->ModifyMenu(nPos, MF_BYPOSITION | MF_OWNERDRAW | nKeep, nID, reinterpret_cast<LPCTSTR>(pRec));
    }
}

BOOL CMenuPainter::MeasureItem(LPMEASUREITEMSTRUCT lpMeasure)
{
    if (!lpMeasure || lpMeasure->CtlType != ODT_MENU || !lpMeasure->itemData)
        return FALSE;
    const ST_MENU_RECORD* pRec = RecordOf(lpMeasure->itemData);
    if (pRec->nID == KIND_SEPARATOR) {
        lpMeasure->itemWidth = 10;
        lpMeasure->itemHeight = 6;
        return TRUE;
    }
    // An empty text measures as a fixed 100-pixel item one icon plus 5 pixels high.
    if (pRec->szText[0] == 0) {
        lpMeasure->itemWidth = 100;
        lpMeasure->itemHeight = static_cast<UINT>(m_sizeIcon.cy + 5);
        return TRUE;
    }
    const QFontMetrics fm(GetFont());
    const QSize size = fm.size(Qt::TextShowMnemonic | Qt::TextExpandTabs | Qt::TextSingleLine, ToQ(pRec->szText));
    if (pRec->nID == KIND_TITLE) {
        lpMeasure->itemWidth = static_cast<UINT>(size.width());
        lpMeasure->itemHeight = static_cast<UINT>(size.height());
        return TRUE;
    }
    // Example with 20x20 icons and text 60x16: h is 25 and the width is 60 + 17 + 25 = 102, since
    // DrawItem gives the icon an h-square column and leaves 2 pixels before the text and 15 after
    // it.
    const int h = std::max<int>(m_sizeIcon.cy + 5, size.height());
    lpMeasure->itemHeight = static_cast<UINT>(h);
    lpMeasure->itemWidth = static_cast<UINT>(size.width() + 17 + std::max<int>(m_sizeIcon.cx, h));
    return TRUE;
}

BOOL CMenuPainter::DrawItem(LPDRAWITEMSTRUCT lpDraw)
{
    if (!lpDraw || lpDraw->CtlType != ODT_MENU || !lpDraw->itemData || !lpDraw->hDC ||
        !lpDraw->hDC->GetPainter())
        return FALSE;
    const ST_MENU_RECORD* pRec = RecordOf(lpDraw->itemData);
    QPainter& p = *lpDraw->hDC->GetPainter();
    // Saved and restored so the font and pens set here do not stay on the caller's painter.
    p.save();
    p.setFont(GetFont());
    const QRect rc = ToQRect(lpDraw->rcItem);
    const bool bSelected = (lpDraw->itemState & ODS_SELECTED) != 0;
    const bool bDisabled = (lpDraw->itemState & (ODS_GRAYED | ODS_DISABLED)) != 0;
    const bool bChecked = (lpDraw->itemState & ODS_CHECKED) != 0;
    const QString strText = ToQ(pRec->szText);
    if (pRec->nID == KIND_SEPARATOR) {
        p.fillRect(rc, ToQColor(m_colors[3]));
        p.setPen(ToQColor(m_colors[6]));
        p.drawLine(rc.left() + 2, rc.top() + 2, rc.right() - 2, rc.top() + 2);
        p.setPen(ToQColor(m_colors[5]));
        p.drawLine(rc.left() + 2, rc.top() + 3, rc.right() - 2, rc.top() + 3);
    } else if (pRec->nID == KIND_TITLE) {
        p.fillRect(rc, ToQColor(m_colors[2]));
        const bool bDown = bSelected && !bDisabled;
        p.setPen(ToQColor(bDisabled ? m_colors[7] : m_colors[0]));
        // A pressed title shifts its text by (2,1) and gets shadow edges top and left, highlight
        // bottom and right, so it looks sunken.
        p.drawText(bDown ? rc.translated(2, 1) : rc, Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextSingleLine,
                   strText);
        if (bDown) {
            p.setPen(ToQColor(m_colors[6]));
            p.drawLine(rc.topLeft(), rc.topRight());
            p.drawLine(rc.topLeft(), rc.bottomLeft());
            p.setPen(ToQColor(m_colors[5]));
            p.drawLine(rc.bottomLeft(), rc.bottomRight());
            p.drawLine(rc.topRight(), rc.bottomRight());
        }
    } else {
        const int h = rc.height();
        const QRect rcIcon(rc.left(), rc.top(), h, h);
        QRect rcText(rc.left() + h, rc.top(), rc.width() - h, h);
        p.fillRect(rcText, ToQColor(m_colors[bSelected ? 4 : 3]));
        if (pRec->nImage >= 0) {
            const int cx = m_sizeIcon.cx, cy = m_sizeIcon.cy;
            // The image is centred in the square column: h 25 and a 20x20 icon give an offset of 2
            // pixels each way.
            const QRect rcImage(rcIcon.left() + (h - cx) / 2, rcIcon.top() + (h - cy) / 2, cx, cy);
            // A selected enabled item with an image gets a raised frame: highlight top and left,
            // shadow bottom and right.
            if (bSelected && !bDisabled) {
                p.fillRect(rcIcon, ToQColor(m_colors[3]));
                p.setPen(ToQColor(m_colors[5]));
                p.drawLine(rcIcon.topLeft(), rcIcon.topRight());
                p.drawLine(rcIcon.topLeft(), rcIcon.bottomLeft());
                p.setPen(ToQColor(m_colors[6]));
                p.drawLine(rcIcon.bottomLeft(), rcIcon.bottomRight());
                p.drawLine(rcIcon.topRight(), rcIcon.bottomRight());
            } else {
                p.fillRect(rcIcon, ToQColor(m_colors[3]));
            }
            const QIcon icon = m_images.GetIcon(pRec->nImage);
            icon.paint(&p, rcImage, Qt::AlignCenter, bDisabled ? QIcon::Disabled : QIcon::Normal);
        } else {
            p.fillRect(rcIcon, ToQColor(m_colors[3]));
            // A check is drawn only for items without an image.
            if (bChecked) {
                const QRect rcCheck(rcIcon.left() + (h - 19) / 2, rcIcon.top() + (h - 19) / 2, 19, 19);
                m_checks.GetIcon(0).paint(&p, rcCheck);
            }
        }
        // Text 2 pixels from the column, ending 15 before the edge; the accelerator right-aligned.
        rcText.setLeft(rcIcon.right() + 1 + 2);
        rcText.setRight(rc.right() - 15);
        // Text after a tab is the accelerator, drawn right-aligned in the same rectangle as the
        // item text.
        const int nTab = strText.indexOf('\t');
        const QString strItem = nTab >= 0 ? strText.left(nTab) : strText;
        const QString strAccel = nTab >= 0 ? strText.mid(nTab + 1) : QString();
        auto text = [&](const QRect& r, QColor c) {
            p.setPen(c);
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine, strItem);
            if (!strAccel.isEmpty())
                p.drawText(r, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, strAccel);
        };
        // Disabled and not selected is embossed: a highlight copy one pixel down and right, then
        // the grey text over it.
        if (bDisabled && !bSelected) {
            text(rcText.translated(1, 1), ToQColor(m_colors[5]));
            text(rcText, ToQColor(m_colors[7]));
        } else if (bDisabled) {
            text(rcText, ToQColor(m_colors[3]));
        } else {
            text(rcText, ToQColor(m_colors[bSelected ? 1 : 0]));
        }
    }
    p.restore();
    return TRUE;
}

BOOL CMenuPainter::MenuChar(UINT nChar, UINT, CMenu* pMenu, LRESULT& lResult) const
{
    if (!pMenu)
        return FALSE;
    // Matching ignores case; only the character after the first '&' of each owner-drawn item
    // counts, and items are scanned from the last position, so of two items with the same mnemonic
    // the lower one is chosen.
    const QChar cTyped = QChar(static_cast<char16_t>(nChar)).toLower();
    for (int i = pMenu->GetMenuItemCount() - 1; i >= 0; --i) {
        if (!pMenu->IsOwnerDrawn(i))
            continue;
        const ST_MENU_RECORD* pRec = RecordOf(pMenu->GetMenuItemData(i));
        if (!pRec)
            continue;
        const QString str = ToQ(pRec->szText);
        const int n = str.indexOf('&');
        if (n >= 0 && n + 1 < str.size() && str[n + 1].toLower() == cTyped) {
            // High word the execute code, low word the item's position.
            lResult = (MNC_EXECUTE << 16) | static_cast<LRESULT>(i);
            return TRUE;
        }
    }
    return FALSE;
}

void CMenuPainter::UpdateMenuCmdUI(CFrameWnd* pTarget, CMenu* pMenu)
{
    if (!pTarget || !pMenu)
        return;
    for (int i = 0; i < pMenu->GetMenuItemCount(); ++i) {
        if (CMenu* pSub = pMenu->GetSubMenu(i)) {
            UpdateMenuCmdUI(pTarget, pSub);
            continue;
        }
        const UINT nID = pMenu->GetMenuItemID(i);
        // Ids 0 and -1 are skipped; only real commands ask the frame for their state.
        if (nID == 0 || nID == static_cast<UINT>(-1))
            continue;
        CCmdUI state;
        pTarget->GetCommandState(nID, state);
        pMenu->EnableMenuItem(nID, state.m_bEnabled ? MF_ENABLED : MF_GRAYED);
        pMenu->CheckMenuItem(nID, state.m_nCheck ? MF_CHECKED : MF_UNCHECKED);
    }
}

BOOL CMenuPainter::IsOwnerDrawn(CMenu* pMenu, UINT nItem, BOOL bByPosition) const
{
    if (!pMenu)
        return FALSE;
    int nPos = static_cast<int>(nItem);
    // By command the first item with that id is used.
    if (!bByPosition) {
        nPos = -1;
        for (int i = 0; i < pMenu->GetMenuItemCount(); ++i)
            if (pMenu->GetMenuItemID(i) == nItem) {
                nPos = i;
                break;
            }
    }
    return pMenu->IsOwnerDrawn(nPos);
}

BOOL CMenuPainter::GetMenuText(CMenu* pMenu, UINT nItem, CString& strText, BOOL bByPosition) const
{
    if (!pMenu)
        return FALSE;
    if (IsOwnerDrawn(pMenu, nItem, bByPosition)) {
        int nPos = static_cast<int>(nItem);
        if (!bByPosition)
            for (int i = 0; i < pMenu->GetMenuItemCount(); ++i)
                if (pMenu->GetMenuItemID(i) == nItem)
                    nPos = i;
        if (const ST_MENU_RECORD* pRec = RecordOf(pMenu->GetMenuItemData(nPos))) {
            strText = pRec->szText;
            return TRUE;
        }
    }
    // Items that are not owner-drawn, or have no record, give the menu's own string.
    return pMenu->GetMenuString(nItem, strText, bByPosition ? MF_BYPOSITION : MF_BYCOMMAND) > 0;
}

void CMenuPainter::DrawTransparent(CDC* pDC, int x, int y, int cx, int cy, const QImage& source, int xSrc, int ySrc,
                                   COLORREF crTransparent)
{
    if (!pDC || !pDC->GetPainter() || source.isNull())
        return;
    QImage part = source.copy(xSrc, ySrc, cx, cy).convertToFormat(QImage::Format_ARGB32);
    // Alpha is ignored on both sides; every pixel of the key colour becomes fully transparent
    // before the copy is drawn.
    const QRgb key = ToQColor(crTransparent).rgb() | 0xFF000000u;
    for (int j = 0; j < part.height(); ++j) {
        auto* line = reinterpret_cast<QRgb*>(part.scanLine(j));
        for (int i = 0; i < part.width(); ++i)
            if ((line[i] | 0xFF000000u) == key)
                line[i] = 0;
    }
    pDC->GetPainter()->drawImage(QPoint(x, y), part);
}

QImage CMenuPainter::RenderPopup(CMenu* pMenu, int nSelected)
{
    if (!pMenu)
        return QImage();
    // A first pass measures every item for the widest width and the total height; items with no
    // record measure 0x0 and DrawItem later skips them.
    std::vector<QSize> sizes;
    int cx = 0, cy = 0;
    for (int i = 0; i < pMenu->GetMenuItemCount(); ++i) {
        MEASUREITEMSTRUCT mis{ODT_MENU, 0, pMenu->GetMenuItemID(i), 0, 0, pMenu->GetMenuItemData(i)};
        MeasureItem(&mis);
        sizes.emplace_back(static_cast<int>(mis.itemWidth), static_cast<int>(mis.itemHeight));
        cx = std::max(cx, static_cast<int>(mis.itemWidth));
        cy += static_cast<int>(mis.itemHeight);
    }
    // Three pixels of margin on each side inside a shadow-coloured border: item heights 25, 6 and
    // 25 give a 62-pixel-high image with items at y 3, 28 and 34.
    QImage image(cx + 6, cy + 6, QImage::Format_RGB32);
    image.fill(ToQColor(m_colors[3]));
    QPainter painter(&image);
    painter.setPen(ToQColor(m_colors[6]));
    painter.drawRect(0, 0, image.width() - 1, image.height() - 1);
    CDC dc(&painter);
    int y = 3;
    for (int i = 0; i < pMenu->GetMenuItemCount(); ++i) {
        const UINT nState = pMenu->GetMenuState(static_cast<UINT>(i), MF_BYPOSITION);
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_MENU;
        dis.itemID = pMenu->GetMenuItemID(i);
        dis.itemState = (i == nSelected ? ODS_SELECTED : 0) | ((nState & (MF_GRAYED | MF_DISABLED)) ? ODS_GRAYED : 0) |
                        ((nState & MF_CHECKED) ? ODS_CHECKED : 0);
        dis.hDC = &dc;
        // Every item is drawn at the widest width so highlights span the whole popup.
        dis.rcItem = CRect(3, y, 3 + cx, y + sizes[static_cast<size_t>(i)].height());
        dis.itemData = pMenu->GetMenuItemData(i);
        DrawItem(&dis);
        y += sizes[static_cast<size_t>(i)].height();
    }
    return image;
}
