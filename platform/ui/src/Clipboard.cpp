/*
 * Reads and writes plain text on Qt's application clipboard; when Qt gives no clipboard, setting
 * returns FALSE, reading gives an empty string and availability is FALSE.
 */
#include "platform/ui/Clipboard.h"

#include "WndHook.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

BOOL SetClipboardText(const CString& strText)
{
    QClipboard* c = QGuiApplication::clipboard();
    if (!c)
        return FALSE;
    c->setText(ToQString(strText));
    return TRUE;
}

CString GetClipboardText()
{
    QClipboard* c = QGuiApplication::clipboard();
    return c ? FromQString(c->text()) : CString();
}

BOOL IsClipboardTextAvailable()
{
    QClipboard* c = QGuiApplication::clipboard();
    const QMimeData* m = c ? c->mimeData() : nullptr;
    return m && m->hasText();
}
