// Saving a window as a PNG image (the start without a display).
#pragma once

#include "platform/String.h"

class QWidget;

// Saves the widget as a new PNG file in the folder (made when missing);
// the file's absolute path, or an empty text on failure.
CString SaveWindowScreenshot(QWidget* pWidget, const CString& strDirectory);
