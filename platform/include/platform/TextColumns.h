// Fixed columns of text files: widths count characters, not bytes, so a UTF-8 text with accents lines up
// with the others. A text that is not valid UTF-8 (the single-byte text of stored files) counts its bytes.
#pragma once

#include "platform/String.h"

// The number of characters of the text.
TARVIC_EXPORT int TextColumns(const CString& strText);
// The text cut to nWidth characters (never inside a character), then padded with spaces to nWidth.
TARVIC_EXPORT CString PadColumns(const CString& strText, int nWidth);
