/*
 * Shows a picture read from the installation folder while the program starts, with the title and
 * version painted over it, and hides it at the first key or mouse press anywhere in the
 * application. ShowStartWindow checks the enable flag, validates the file's header through
 * ReadBitmap, creates one CSplashWidget held in the guarded pointer g_pWindow, and installs
 * g_pFilter on the application. The filter passes each event to FilterStartWindowMessage, which
 * calls HideStartWindow and swallows the press. HideStartWindow removes and deletes the filter,
 * then clears g_pWindow before closing the widget, which deletes itself.
 */
#include "StartWindow.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <cstdint>

namespace {

// Checked by ShowStartWindow; false until EnableStartWindow(TRUE) is called, so by default nothing
// is shown.
bool g_bEnabled = false;

// Little-endian 32-bit value at byte n; the caller keeps n + 3 inside d. Each byte goes through
// unsigned char first so a byte of 0x80 or more cannot sign-extend into the higher bits.
std::uint32_t U32(const QByteArray& d, int n)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(d[n])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d[n + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d[n + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d[n + 3])) << 24;
}

// Little-endian 16-bit value at byte n, read the same way as U32; the caller keeps n + 1 inside d.
std::uint16_t U16(const QByteArray& d, int n)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(d[n]) | static_cast<unsigned char>(d[n + 1]) << 8);
}

// Frameless, stay-on-top window sized exactly to the picture and centred on the primary screen's
// available area.
class CSplashWidget : public QWidget
{
public:
    CSplashWidget(QWidget* pParent, QImage image, const CString& strTitle, const CString& strVersion)
        : QWidget(pParent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
          m_image(std::move(image)), m_strTitle(QString::fromUtf8(strTitle.GetString())),
          m_strVersion(QString::fromUtf8(strVersion.GetString()))
    {
        // close() destroys the widget, which is why HideStartWindow never deletes it itself.
        setAttribute(Qt::WA_DeleteOnClose);
        setObjectName(QStringLiteral("StartWindow"));
        // Fonts missing here fall back to the font system's substitutes.
        m_fontTitle = QFont(QStringLiteral("Arial"));
        m_fontTitle.setPixelSize(18);
        m_fontTitle.setWeight(QFont::Black);
        m_fontText = QFont(QStringLiteral("Verdana"));
        m_fontText.setPixelSize(14);
        m_fontText.setWeight(QFont::Normal);
        // Centring example: an available area of 1920×1040 at the origin has centre (959, 519); a
        // 400×300 picture is moved to (759, 369).
        setFixedSize(m_image.size());
        if (QScreen* pScreen = QGuiApplication::primaryScreen()) {
            const QRect r = pScreen->availableGeometry();
            move(r.center() - QPoint(width() / 2, height() / 2));
        }
    }

    QFont m_fontTitle;
    QFont m_fontText;

protected:
    // Draws the picture at the origin, then the title at (50, 120) and the version at (50, 170).
    // The transparent background mode lets the picture show around the letters.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(0, 0, m_image);
        p.setPen(Qt::black);
        p.setBackgroundMode(Qt::TransparentMode);
        // The text's top-left corner at the given point, as the platform's text output places it.
        p.setFont(m_fontTitle);
        p.drawText(QRect(50, 120, width(), height()), Qt::AlignLeft | Qt::AlignTop, m_strTitle);
        p.setFont(m_fontText);
        p.drawText(QRect(50, 170, width(), height()), Qt::AlignLeft | Qt::AlignTop, m_strVersion);
    }
    // Any timer event on the widget hides the window.
    void timerEvent(QTimerEvent*) override { CStartWindow::HideStartWindow(); }

private:
    QImage m_image;
    QString m_strTitle;
    QString m_strVersion;
};

// QPointer becomes null by itself when the widget is deleted, so a window closed by other means
// reads as absent here.
QPointer<CSplashWidget> g_pWindow;

// Application-wide filter; returning true stops the event before it reaches its target.
class CStartFilter : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* e) override { return CStartWindow::FilterStartWindowMessage(e); }
};

// Non-null only while the filter is installed. ShowStartWindow creates it once and HideStartWindow
// removes and deletes it.
CStartFilter* g_pFilter = nullptr;

} // namespace

void CStartWindow::EnableStartWindow(BOOL bEnable) { g_bEnabled = bEnable != FALSE; }

QWidget* CStartWindow::GetStartWindow() { return g_pWindow.data(); }

// Every header field is bounded before the bytes reach Qt's BMP decoder, so no pixel buffer larger
// than MAX_EXTENT each way can be allocated. When pError is non-null it receives the reason for a
// null result.
QImage CStartWindow::ReadBitmap(const QByteArray& data, CString* pError)
{
    // Stores the reason when asked and returns the null image that every failure path gives.
    auto fail = [pError](const char* psz) {
        if (pError)
            *pError = psz;
        return QImage();
    };
    // File header (14) and at least the 40-byte information header.
    if (data.size() < 54)
        return fail("too short for a bitmap header");
    if (data[0] != 'B' || data[1] != 'M')
        return fail("not a bitmap");
    // The pixel data offset is at byte 10 and the information header size is at byte 14, right
    // after the 14-byte file header.
    const std::uint32_t dwOffset = U32(data, 10);
    const std::uint32_t dwInfo = U32(data, 14);
    // Header sizes from 40 to 124 bytes are accepted. The whole header must lie inside the data.
    if (dwInfo < 40 || dwInfo > 124 || 14u + dwInfo > static_cast<std::uint32_t>(data.size()))
        return fail("unknown information header");
    // Width and height are signed; a negative height marks rows stored top-down, so its magnitude
    // is what counts.
    const auto nWidth = static_cast<std::int32_t>(U32(data, 18));
    const auto nHeightSigned = static_cast<std::int32_t>(U32(data, 22));
    const std::uint16_t wPlanes = U16(data, 26);
    const std::uint16_t wBits = U16(data, 28);
    const std::uint32_t dwCompression = U32(data, 30);
    // INT32_MIN has no positive counterpart in 32 bits, so it is refused before the negation
    // below.
    if (nHeightSigned == INT32_MIN)
        return fail("bad height");
    const std::int64_t nHeight = nHeightSigned < 0 ? -static_cast<std::int64_t>(nHeightSigned) : nHeightSigned;
    if (nWidth <= 0 || nHeight <= 0 || nWidth > MAX_EXTENT || nHeight > MAX_EXTENT)
        return fail("picture size out of range");
    if (wPlanes != 1 || (wBits != 1 && wBits != 4 && wBits != 8 && wBits != 16 && wBits != 24 && wBits != 32))
        return fail("unsupported colour depth");
    // Uncompressed rows, or bit fields: the pixel data is all there.
    if (dwCompression != 0 && dwCompression != 3)
        return fail("compressed bitmaps are not read");
    // The row length is padded to a multiple of 4 bytes. For example, width 3 at 24 bits gives 72
    // bits; (72 + 31) / 32 = 3, times 4 gives 12 bytes per row.
    const std::int64_t nRow = ((static_cast<std::int64_t>(nWidth) * wBits + 31) / 32) * 4;
    // The pixel data must start after both headers, and offset + row length × height must fit in
    // the file. With both extents at most MAX_EXTENT, the 64-bit product cannot overflow.
    if (dwOffset < 14u + dwInfo || static_cast<std::int64_t>(dwOffset) + nRow * nHeight > data.size())
        return fail("pixel data runs past the end of the file");
    QImage image;
    // The header only bounds the sizes; Qt still decodes the pixels and can refuse them.
    if (!image.loadFromData(data, "BMP") || image.isNull())
        return fail("unreadable bitmap");
    return image;
}

// Returns silently when the window is disabled, already shown, or the application has no widgets
// (a QCoreApplication without QApplication).
void CStartWindow::ShowStartWindow(QWidget* pParent, const CString& strInstallPath, const CString& strTitle,
                                   const CString& strVersion)
{
    if (!g_bEnabled || g_pWindow || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // Every trailing slash is removed before one is added back; "/opt/x//" becomes
    // "/opt/x/splashscreen.bmp".
    CString strDir = strInstallPath;
    strDir.TrimRight('/');
    QFile file(QString::fromUtf8((strDir + "/splashscreen.bmp").GetString()));
    // Files over 64 MiB are not read at all.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024 * 1024)
        return;
    QImage image = ReadBitmap(file.readAll());
    if (image.isNull())
        return;
    g_pWindow = new CSplashWidget(pParent, std::move(image), strTitle, strVersion);
    if (!g_pFilter) {
        g_pFilter = new CStartFilter;
        qApp->installEventFilter(g_pFilter);
    }
    // repaint() paints at once rather than waiting for the event loop, so the picture appears even
    // if start-up keeps the loop busy.
    g_pWindow->show();
    g_pWindow->repaint();
}

void CStartWindow::HideStartWindow()
{
    // The filter goes first, even when no window is left, so no event is swallowed after hiding.
    if (g_pFilter) {
        qApp->removeEventFilter(g_pFilter);
        delete g_pFilter;
        g_pFilter = nullptr;
    }
    if (!g_pWindow)
        return;
    // The guarded pointer is cleared before close(), so a call made while the window closes
    // already finds no window.
    CSplashWidget* p = g_pWindow.data();
    g_pWindow = nullptr;
    p->close(); // deletes itself
    // Schedules a repaint of the active window.
    if (QWidget* pMain = QApplication::activeWindow())
        pMain->update();
}

BOOL CStartWindow::FilterStartWindowMessage(const QEvent* pEvent)
{
    // With no window, every event passes through untouched.
    if (!g_pWindow || !pEvent)
        return FALSE;
    switch (pEvent->type()) {
    // Key presses and mouse presses or double clicks, inside or outside the client area, hide the
    // window and are consumed. Releases and all other events pass on.
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
        HideStartWindow();
        return TRUE;
    default:
        return FALSE;
    }
}
