// One service for message boxes, so tests can script the answers and the
// program can show real dialogs. The window layer installs a Qt handler at
// start; without one, boxes are written to stderr and get their default answer.
#pragma once

#include "platform/String.h"

#include <functional>

// Button sets and icons (low bits as on Windows, so stored flags keep meaning).
enum : UINT {
    MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONHAND = 0x10, MB_ICONERROR = 0x10, MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30, MB_ICONASTERISK = 0x40, MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON1 = 0x0, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200,
};
// Answers.
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

using MessageBoxHandler = std::function<int(const CString& strText, const CString& strCaption, UINT nType)>;

// Installs the handler for every later box; returns the previous one.
TARVIC_EXPORT MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// Shows a box through the current handler and returns the answer (IDOK ...).
TARVIC_EXPORT int AfxMessageBox(const CString& strText, UINT nType = MB_OK, const CString& strCaption = CString());

// The answer a box of this type gets when nobody is there to click: its default button.
TARVIC_EXPORT int DefaultMessageBoxAnswer(UINT nType);
