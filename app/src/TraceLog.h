// CTraceLog: the start-up trace. One line per entry (local time "%c", three
// blanks, the text, CR LF), written only while it is switched on (the
// registry value Log is 1), into "Tarvic.log" of the state folder.
#pragma once

#include "platform/String.h"

class CTraceLog
{
public:
    CTraceLog() = default;

    void SetEnabled(bool bOn) { m_bOn = bOn; }
    bool IsEnabled() const { return m_bOn; }
    // When on: the file becomes <directory>/<file name>; the folder is made when missing.
    void SetDirectory(const CString& strDirectory);
    // Appends one line when on; a line that cannot be written is dropped silently.
    void Write(const CString& strText);

    const CString& GetFileName() const { return m_strFileName; }

    static constexpr const char* TEMP_FILE_NAME = "BrevakTemp.log";

private:
    CString m_strFileName = "Tarvic.log";
    int m_nMaxSizeKb = 1024;
    bool m_bOn = false;
};
