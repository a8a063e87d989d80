// Colours, fonts, brushes, pens and a drawing context over QPainter, shaped
// like the GDI objects the controls are written against.
#pragma once

#include "platform/String.h"
#include "platform/ui/Messages.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QRect>

#include <memory>

class QPainter;
class QWidget;
class QPaintDevice;
class CWnd;

// 0x00BBGGRR, as stored by the original data.
constexpr COLORREF RGB(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }
TARVIC_EXPORT QColor ToQColor(COLORREF cr);
TARVIC_EXPORT COLORREF FromQColor(const QColor& color);

// System colours, taken from the application palette.
inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_INACTIVECAPTION = 3;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_APPWORKSPACE = 12;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_3DFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_3DSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DHILIGHT = 20;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;
inline constexpr int COLOR_INFOTEXT = 23;
inline constexpr int COLOR_INFOBK = 24;
TARVIC_EXPORT COLORREF GetSysColor(int nIndex);
TARVIC_EXPORT int GetSystemMetrics(int nIndex);

// Logical font with the Windows fields; a negative height is the character
// height in pixels, a positive one the cell height.
struct LOGFONT {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[32];
};
using LPLOGFONT = LOGFONT*;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;
inline constexpr int DEFAULT_GUI_FONT = 17;
inline constexpr int ANSI_FIXED_FONT = 11;
inline constexpr int SYSTEM_FONT = 13;

class TARVIC_EXPORT CFont
{
public:
    CFont() = default;
    explicit CFont(const QFont& font) : m_font(font), m_bValid(true) {}
    BOOL CreateFontIndirect(const LOGFONT* pLogFont);
    // Height in tenths of a point.
    BOOL CreatePointFont(int nPointSize, LPCTSTR lpszFaceName);
    int GetLogFont(LOGFONT* pLogFont) const;
    BOOL DeleteObject();
    HFONT GetSafeHandle() { return m_bValid ? this : nullptr; }
    operator HFONT() { return GetSafeHandle(); }
    static CFont* FromHandle(HFONT hFont) { return hFont; }
    const QFont& GetQFont() const { return m_font; }
    bool IsValid() const { return m_bValid; }

private:
    QFont m_font;
    bool m_bValid = false;
};
// Stock fonts live for the whole run.
TARVIC_EXPORT CFont* GetStockFont(int nIndex);

class TARVIC_EXPORT CBrush
{
public:
    CBrush() = default;
    explicit CBrush(COLORREF cr) : m_cr(cr), m_bValid(true) {}
    BOOL CreateSolidBrush(COLORREF cr) { m_cr = cr; m_bValid = true; return TRUE; }
    BOOL DeleteObject() { m_bValid = false; return TRUE; }
    COLORREF GetColor() const { return m_cr; }
    bool IsValid() const { return m_bValid; }
    CBrush* GetSafeHandle() { return m_bValid ? this : nullptr; }

private:
    COLORREF m_cr = 0;
    bool m_bValid = false;
};
using HBRUSH = CBrush*;

inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_NULL = 5;
class TARVIC_EXPORT CPen
{
public:
    CPen() = default;
    CPen(int nStyle, int nWidth, COLORREF cr) : m_nStyle(nStyle), m_nWidth(nWidth), m_cr(cr), m_bValid(true) {}
    BOOL CreatePen(int nStyle, int nWidth, COLORREF cr)
    {
        m_nStyle = nStyle; m_nWidth = nWidth; m_cr = cr; m_bValid = true;
        return TRUE;
    }
    int m_nStyle = PS_SOLID;
    int m_nWidth = 1;
    COLORREF m_cr = 0;
    bool m_bValid = false;
};

// Icons are Qt icons; the handle owns nothing and is deleted with DestroyIcon.
using HICON = QIcon*;
TARVIC_EXPORT BOOL DestroyIcon(HICON hIcon);

inline constexpr UINT DT_LEFT = 0x0;
inline constexpr UINT DT_CENTER = 0x1;
inline constexpr UINT DT_RIGHT = 0x2;
inline constexpr UINT DT_VCENTER = 0x4;
inline constexpr UINT DT_BOTTOM = 0x8;
inline constexpr UINT DT_WORDBREAK = 0x10;
inline constexpr UINT DT_SINGLELINE = 0x20;
inline constexpr UINT DT_CALCRECT = 0x400;
inline constexpr UINT DT_NOPREFIX = 0x800;
inline constexpr UINT DT_END_ELLIPSIS = 0x8000;
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr UINT DSS_NORMAL = 0x0;
inline constexpr UINT DSS_DISABLED = 0x20;
inline constexpr UINT DST_TEXT = 0x1;
inline constexpr UINT DST_PREFIXTEXT = 0x2;
inline constexpr UINT DST_ICON = 0x3;

// A drawing context. With a painter it draws; without one (a context made
// only to measure, or to collect the colours a control chooses) it records.
class TARVIC_EXPORT CDC
{
public:
    CDC() = default;
    explicit CDC(QPainter* pPainter) : m_pPainter(pPainter) {}
    virtual ~CDC();
    static CDC* FromHandle(HDC hDC) { return hDC; }
    HDC GetSafeHdc() { return this; }
    QPainter* GetPainter() const { return m_pPainter; }
    // The window whose paint this drawing ends up in (null when it is not a paint):
    // the texts drawn are kept as what that window shows.
    QWidget* GetShownWidget() const { return m_pShownOn; }

    COLORREF SetTextColor(COLORREF cr);
    COLORREF GetTextColor() const { return m_crText; }
    COLORREF SetBkColor(COLORREF cr);
    COLORREF GetBkColor() const { return m_crBk; }
    int SetBkMode(int nMode);
    int GetBkMode() const { return m_nBkMode; }
    bool IsTextColorSet() const { return m_bTextSet; }
    bool IsBkColorSet() const { return m_bBkSet; }

    // Selecting gives back the previous object, as on Windows.
    CFont* SelectObject(CFont* pFont);
    CPen* SelectObject(CPen* pPen);
    CBrush* SelectObject(CBrush* pBrush);
    CFont* GetCurrentFont() const { return m_pFont; }
    QFont GetQFont() const;

    CSize GetTextExtent(const CString& str) const;
    BOOL GetTextExtentPoint32(LPCTSTR psz, int nCount, SIZE* pSize) const;
    int DrawText(const CString& str, LPRECT lpRect, UINT nFormat);
    BOOL TextOut(int x, int y, const CString& str);
    void FillSolidRect(LPCRECT lpRect, COLORREF cr);
    void FrameRect(LPCRECT lpRect, CBrush* pBrush);
    void Draw3dRect(LPCRECT lpRect, COLORREF crTopLeft, COLORREF crBottomRight);
    void DrawFocusRect(LPCRECT lpRect);
    CPoint MoveTo(int x, int y);
    // The end point is not drawn, as on Windows.
    BOOL LineTo(int x, int y);
    BOOL DrawState(CPoint pt, CSize size, const CString& str, UINT nFlags, BOOL bPrefixText = TRUE);
    BOOL DrawState(CPoint pt, CSize size, HICON hIcon, UINT nFlags);

protected:
    QPainter* m_pPainter = nullptr;
    COLORREF m_crText = 0;
    COLORREF m_crBk = 0xFFFFFF;
    bool m_bTextSet = false;
    bool m_bBkSet = false;
    int m_nBkMode = OPAQUE;
    CFont* m_pFont = nullptr;
    CPen* m_pPen = nullptr;
    CBrush* m_pBrush = nullptr;
    CPoint m_ptCurrent;
    QFont m_fontDefault;
    QWidget* m_pShownOn = nullptr;

    void KeepShownText(const QString& strText);
    // A text drawn in a rectangle too small for it: the measure of drawn texts names it.
    void KeepCutText(const QString& strText, const QRect& rcNeeded, const QRect& rcGiven);
};

// Paints a window during its WM_PAINT.
class TARVIC_EXPORT CPaintDC : public CDC
{
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;

private:
    std::unique_ptr<QPainter> m_pOwnPainter;
};

// Measures with a window's font; draws nothing.
class TARVIC_EXPORT CClientDC : public CDC
{
public:
    explicit CClientDC(CWnd* pWnd);
};
using CWindowDC = CClientDC;
