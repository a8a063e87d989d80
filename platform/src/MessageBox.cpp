/*
 * Sends message boxes to a process-wide handler set by SetMessageBoxHandler, copied under a lock
 * and called outside it. Without a handler, the text is written to stderr and the box's default
 * button is returned as the answer, so code that asks a question still gets a valid reply.
 */
#include "platform/MessageBox.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex g_messageBoxHandlerMutex;
MessageBoxHandler g_messageBoxHandler;
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard<std::mutex> lock(g_messageBoxHandlerMutex);
    std::swap(g_messageBoxHandler, handler);
    return handler;
}

int DefaultMessageBoxAnswer(UINT nType)
{
    // Rows follow the button set in the low nibble of nType, and columns follow the default-button
    // nibble at bits 8 to 11.
    static const int kButtons[][3] = {
        {IDOK, IDOK, IDOK},             // MB_OK
        {IDOK, IDCANCEL, IDCANCEL},     // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},   // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},        // MB_YESNOCANCEL
        {IDYES, IDNO, IDNO},            // MB_YESNO
        {IDRETRY, IDCANCEL, IDCANCEL},  // MB_RETRYCANCEL
    };
    UINT set = nType & 0xF;
    UINT def = (nType >> 8) & 0xF;
    if (set > 5)
        set = 0;
    if (def > 2)
        def = 0;
    // For example, 0x104 gives set 4, default 1, which is IDNO, and any out-of-range nibble falls
    // back to 0.
    return kButtons[set][def];
}

int AfxMessageBox(const CString& strText, UINT nType, const CString& strCaption)
{
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_messageBoxHandlerMutex);
        handler = g_messageBoxHandler;
    }
    if (handler)
        return handler(strText, strCaption, nType);
    std::fprintf(stderr, "%s%s%s\n", strCaption.GetString(), strCaption.IsEmpty() ? "" : ": ", strText.GetString());
    return DefaultMessageBoxAnswer(nType);
}
