// CBufFile: a file read through a 16 KB buffer, so the item files are not
// read a few bytes per system call.
#pragma once

#include "platform/File.h"

#include <vector>

class CBufFile : public CFile
{
public:
    static constexpr UINT BUFFER_SIZE = 16384;

    CBufFile();
    ~CBufFile() override;

    // FALSE when already open or when the file cannot be opened.
    BOOL Open(const char* pszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;
    // Bytes copied; 0 when not open or pBuf is null. File errors throw as CFile's.
    UINT Read(void* pBuf, UINT nCount) override;
    // Closes only what is open; never throws.
    void Close() override;
    void Rewind();
    BOOL IsBufOpen() const { return m_bOpen; }
    // Bytes not read yet (the buffer's rest and the file's rest).
    ULONGLONG GetRemaining() const;

protected:
    std::vector<BYTE> m_buffer;
    UINT m_nValid = 0;
    UINT m_nPos = 0;
    BOOL m_bOpen = FALSE;
};
