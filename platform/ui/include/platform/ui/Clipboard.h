// Text on the system clipboard (UTF-8).
#pragma once

#include "platform/String.h"

TARVIC_EXPORT BOOL SetClipboardText(const CString& strText);
TARVIC_EXPORT CString GetClipboardText();
TARVIC_EXPORT BOOL IsClipboardTextAvailable();
