// CMenuPainter: draws a window's menus itself: every item gets the image of
// the toolbar button with its command, separators are etched lines, disabled
// items are embossed, menu-bar titles are flat buttons. Items become
// owner-drawn with a record of their text and image, kept as long as the
// painter lives.
#pragma once

#include "platform/ui/Frame.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/ImageList.h"

#include <deque>
#include <memory>
#include <vector>

struct ST_MENU_RECORD {
    int nImage;   // image index, -1 for none, or a kind code
    int nID;      // command id, or the kind code
    char szText[128];
};

class CMenuPainter
{
public:
    enum : int { KIND_SUBPOPUP = -2, KIND_SEPARATOR = -3, KIND_TITLE = -4 };
    static constexpr UINT RT_TOOLBAR_RESOURCE = 241;
    static constexpr UINT IDB_CHECK = 267;
    static constexpr int TEXT_MAX = 127;
    static constexpr LRESULT MNC_EXECUTE = 2;

    explicit CMenuPainter(BOOL bContextMenu = FALSE);
    ~CMenuPainter();
    CMenuPainter(const CMenuPainter&) = delete;
    CMenuPainter& operator=(const CMenuPainter&) = delete;

    // The toolbar resource of that id (width, height, count, then one 16-bit
    // command per button, little-endian) with its bitmap; 0 when it is missing
    // or its count runs past its data.
    int LoadToolbar(UINT nIDResource);
    int AddToolbar(UINT nIDResource);
    // The same with the images given (a toolbar whose bitmap lives elsewhere, as a plug-in's).
    int AddToolbar(UINT nIDResource, const QImage& strip);
    int LoadToolbarData(const std::vector<BYTE>& data, const QImage& strip, bool bAdd);
    // The program's toolbar as resource bytes; empty when there is none.
    static std::vector<BYTE> ToolbarResource(UINT nIDResource);

    // Makes every item of the menu and its sub-menus owner-drawn (once).
    void RemapMenu(CMenu* pMenu);
    BOOL MeasureItem(LPMEASUREITEMSTRUCT lpMeasure);
    BOOL DrawItem(LPDRAWITEMSTRUCT lpDraw);
    // The mnemonic of an owner-drawn item: TRUE with the execute code in lResult.
    BOOL MenuChar(UINT nChar, UINT nFlags, CMenu* pMenu, LRESULT& lResult) const;
    void UpdateMenuCmdUI(CFrameWnd* pTarget, CMenu* pMenu);

    BOOL GetMenuText(CMenu* pMenu, UINT nItem, CString& strText, BOOL bByPosition) const;
    BOOL IsOwnerDrawn(CMenu* pMenu, UINT nItem, BOOL bByPosition) const;
    // Copies the source region leaving the pixels of the transparent colour untouched.
    static void DrawTransparent(CDC* pDC, int x, int y, int cx, int cy, const QImage& source, int xSrc, int ySrc,
                                COLORREF crTransparent);

    int GetRecordCount() const { return static_cast<int>(m_records.size()); }
    const ST_MENU_RECORD& GetRecord(int n) const { return m_records[static_cast<size_t>(n)]; }
    // The image of a command; -1 when no toolbar has it.
    int ImageOf(UINT nID) const;
    CSize GetIconSize() const { return m_sizeIcon; }
    QFont GetFont() const;

    // A popup drawn whole, as it shows (screenshots, benchmarks); nSelected -1 for none.
    QImage RenderPopup(CMenu* pMenu, int nSelected);

private:
    void Remap(CMenu* pMenu, bool bTop);
    ST_MENU_RECORD* NewRecord(int nImage, int nID, const CString& strText);
    static const ST_MENU_RECORD* RecordOf(DWORD_PTR itemData) { return reinterpret_cast<const ST_MENU_RECORD*>(itemData); }

    BOOL m_bContextMenu;
    CSize m_sizeIcon{20, 20};
    bool m_bIconSizeSet = false;
    CImageList m_images;
    CImageList m_checks;
    COLORREF m_colors[15] = {};
    struct ST_COMMAND_IMAGE {
        int nImage;
        UINT nID;
    };
    std::vector<ST_COMMAND_IMAGE> m_commands;
    std::deque<ST_MENU_RECORD> m_records;
};
