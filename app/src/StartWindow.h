// CStartWindow: the picture shown while the program starts, with the
// catalogue's title and the program's version written over it. One at a
// time; a key or mouse press anywhere hides it and is swallowed.
#pragma once

#include "platform/String.h"

#include <QByteArray>
#include <QImage>

class QWidget;
class QEvent;

class CStartWindow
{
public:
    static constexpr int MAX_EXTENT = 4096; // pixels each way; anything larger is refused

    static void EnableStartWindow(BOOL bEnable);
    // Shows "<installation folder>splashscreen.bmp" with the title and the version.
    static void ShowStartWindow(QWidget* pParent, const CString& strInstallPath, const CString& strTitle,
                                const CString& strVersion);
    static void HideStartWindow();
    // The window shown, or null.
    static QWidget* GetStartWindow();
    // The application's filter: TRUE when the event hid the window and must go no further.
    static BOOL FilterStartWindowMessage(const QEvent* pEvent);
    // Reads a device-independent bitmap file, checking its header before any
    // pixel is allocated; a null image when the file is unfit.
    static QImage ReadBitmap(const QByteArray& data, CString* pError = nullptr);
};
