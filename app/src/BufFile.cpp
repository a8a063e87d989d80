/*
 * Serves reads from m_buffer, the bytes between m_nPos and m_nValid, and refills it with one CFile
 * read of up to BUFFER_SIZE bytes only when they meet; m_bOpen guards each call, and Open, Rewind
 * and Close reset both counters.
 */
#include "BufFile.h"

#include <algorithm>
#include <cstring>

CBufFile::CBufFile() : m_buffer(BUFFER_SIZE) {}

CBufFile::~CBufFile()
{
    Close();
}

BOOL CBufFile::Open(const char* pszFileName, UINT nOpenFlags, CFileException* pError)
{
    if (m_bOpen) return FALSE;
    m_nValid = m_nPos = 0;
    if (!CFile::Open(pszFileName, nOpenFlags, pError)) return FALSE;
    m_bOpen = TRUE;
    return TRUE;
}

UINT CBufFile::Read(void* pBuf, UINT nCount)
{
    if (!m_bOpen || !pBuf) return 0;
    BYTE* pDest = static_cast<BYTE*>(pBuf);
    UINT nCopied = 0;
    while (nCopied < nCount) {
        if (m_nPos == m_nValid) {
            m_nPos = 0;
            m_nValid = CFile::Read(m_buffer.data(), BUFFER_SIZE);
            if (m_nValid == 0) break;
        }
        // Example: asking for 100 bytes with 30 copied and 40 buffered takes min(70, 40) = 40,
        // then the loop refills.
        UINT nTake = std::min(nCount - nCopied, m_nValid - m_nPos);
        std::memcpy(pDest + nCopied, m_buffer.data() + m_nPos, nTake);
        m_nPos += nTake;
        nCopied += nTake;
    }
    return nCopied;
}

void CBufFile::Close()
{
    if (!m_bOpen) return;
    m_bOpen = FALSE;
    m_nValid = m_nPos = 0;
    try {
        CFile::Close();
    } catch (const CFileException&) {
        CFile::Abort();
    }
}

void CBufFile::Rewind()
{
    m_nValid = m_nPos = 0;
    // The counters drop first so that no byte read before the seek is served again.
    if (m_bOpen) SeekToBegin();
}

ULONGLONG CBufFile::GetRemaining() const
{
    if (!m_bOpen) return 0;
    ULONGLONG nLength = GetLength();
    ULONGLONG nPosition = GetPosition();
    ULONGLONG nFile = nLength > nPosition ? nLength - nPosition : 0;
    return nFile + (m_nValid - m_nPos);
}
