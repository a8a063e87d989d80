/*
 * Provides byte streams over two backends, a growable memory array and a buffered disk file,
 * behind the _Read and _Write pair that the shared Stream helpers use. Strings are written with
 * their terminating zero and read back up to the next zero. Memory keeps a read/write position
 * into its array and grows the array when a write passes the end. File reads through a private
 * buffer, so its logical position is the file position minus the unread buffered bytes, and every
 * seek or truncation empties that buffer.
 */
#include "vantor/AppToolsBin.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <new>

// ---------------------------------------------------------------------------
// Stream

void CAppToolsBin::Stream::Write(const CString& str)
{
    // The length plus one also writes the terminating zero that Read stops at, so "ab" becomes 3
    // bytes.
    _Write(str.GetString(), static_cast<UINT>(str.GetLength()) + 1);
}

char CAppToolsBin::Stream::GetChar()
{
    char c = 0;
    // At the end of the data the result is 0, the same value as a stored zero byte.
    if (_Read(&c, 1) != 1)
        return 0;
    return c;
}

void CAppToolsBin::Stream::Read(CString& str)
{
    str.Empty();
    std::string& s = str.str();
    char c;
    try {
        // If the data ends with no zero, the characters gathered so far are kept as the string.
        while (_Read(&c, 1) == 1 && c != '\0')
            s += c;
    } catch (const std::bad_alloc&) {
        // On allocation failure the partly read text is dropped before the exception.
        str.Empty();
        APP_THROW("Bad pointer");
    }
}

// ---------------------------------------------------------------------------
// Memory

CAppToolsBin::Memory::Memory(UINT nGrowBy) : m_nGrowBy(nGrowBy)
{
    m_data.SetSize(0, nGrowBy);
}

void CAppToolsBin::Memory::RemoveAll()
{
    m_data.RemoveAll();
    // The reserved capacity is released as well, not just the contents.
    m_data.FreeExtra();
    m_nPosition = 0;
}

void CAppToolsBin::Memory::Seek(DWORD nPosition)
{
    // A position equal to the length is allowed and is where the next write appends.
    if (nPosition > GetLength())
        APP_THROW("Bad Position");
    m_nPosition = nPosition;
}

UINT CAppToolsBin::Memory::_Read(void* pData, UINT nCount)
{
    // Reading from an empty array throws instead of returning 0.
    if (m_data.GetSize() == 0)
        APP_THROW("Bad pointer");
    UINT nLeft = GetLength() - m_nPosition;
    // The count is clamped to the bytes left: length 10, position 7 and count 5 give 3.
    nCount = std::min(nCount, nLeft);
    if (nCount == 0)
        return 0;
    if (!pData)
        APP_THROW("Bad pointer");
    std::memcpy(pData, m_data.GetData() + m_nPosition, nCount);
    m_nPosition += nCount;
    return nCount;
}

void CAppToolsBin::Memory::_Write(const void* pData, UINT nCount)
{
    if (nCount == 0)
        return;
    // The end is computed in 64 bits, so position 0xFFFFFFF0 plus count 0x20 is refused instead of
    // wrapping.
    if (!pData || static_cast<ULONGLONG>(m_nPosition) + nCount > std::numeric_limits<DWORD>::max())
        APP_THROW("Bad pointer");
    const DWORD nEnd = m_nPosition + nCount;
    // A write inside the existing data overwrites it in place; only a write past the end resizes
    // the array to nEnd.
    if (nEnd > GetLength()) {
        try {
            m_data.SetSize(nEnd, m_nGrowBy);
        } catch (const std::bad_alloc&) {
            APP_THROW("Bad pointer");
        }
    }
    std::memcpy(m_data.GetData() + m_nPosition, pData, nCount);
    m_nPosition = nEnd;
}

// ---------------------------------------------------------------------------
// File

CAppToolsBin::File::File(UINT nBufferSize)
{
    // The buffer holds at least one byte, so each refill in _Read can make progress.
    m_buffer.SetSize(std::max<UINT>(nBufferSize, 1));
}

CAppToolsBin::File::~File()
{
    try {
        // More exceptions in flight than at Open means the file is dying during unwinding, so it
        // is aborted instead of closed. The catch keeps the destructor from throwing.
        if (std::uncaught_exceptions() > m_nUncaught)
            Abort();
        else
            Close();
    } catch (...) {
    }
}

BOOL CAppToolsBin::File::Open(const CString& strPath, BOOL bWrite)
{
    if (m_bOpen)
        APP_THROW("File already open");
    m_nBuffered = 0;
    m_nReadIndex = 0;
    const UINT nFlags = bWrite ? (CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive | CFile::modeAtomic)
                               : (CFile::modeRead | CFile::shareDenyWrite);
    if (!m_file.Open(strPath, nFlags))
        return FALSE;
    m_bOpen = TRUE;
    m_nUncaught = std::uncaught_exceptions();
    return TRUE;
}

void CAppToolsBin::File::Close()
{
    if (!m_bOpen)
        return;
    m_bOpen = FALSE;
    m_nBuffered = m_nReadIndex = 0;
    m_file.Close();
}

void CAppToolsBin::File::Abort()
{
    m_bOpen = FALSE;
    m_nBuffered = m_nReadIndex = 0;
    m_file.Abort();
}

void CAppToolsBin::File::RemoveAll()
{
    if (!m_bOpen)
        return;
    m_file.SetLength(0);
    m_file.SeekToBegin();
    m_nBuffered = m_nReadIndex = 0;
}

DWORD CAppToolsBin::File::GetPosition()
{
    // The unread bytes are subtracted: with file position 4096, 4096 bytes buffered and read index
    // 100, the result is 100.
    return static_cast<DWORD>(m_file.GetPosition() - (m_nBuffered - m_nReadIndex));
}

DWORD CAppToolsBin::File::GetLength()
{
    return static_cast<DWORD>(m_file.GetLength());
}

void CAppToolsBin::File::Seek(DWORD nPosition)
{
    m_file.Seek(nPosition, CFile::begin);
    // The buffer is dropped so the next read refills from the new position.
    m_nBuffered = m_nReadIndex = 0;
}

UINT CAppToolsBin::File::_Read(void* pData, UINT nCount)
{
    if (!pData)
        APP_THROW("Bad pointer");
    if (!m_bOpen)
        APP_THROW("File not open");
    BYTE* pOut = static_cast<BYTE*>(pData);
    UINT nTotal = 0;
    while (nCount) {
        if (m_nReadIndex >= m_nBuffered) {
            m_nReadIndex = 0;
            // The buffer is refilled only once it is used up; a read of 0 bytes means end of file
            // and returns the partial total.
            m_nBuffered = m_file.Read(m_buffer.GetData(), static_cast<UINT>(m_buffer.GetSize()));
            if (m_nBuffered == 0)
                return nTotal;
        }
        const UINT nChunk = std::min(nCount, m_nBuffered - m_nReadIndex);
        std::memcpy(pOut, m_buffer.GetData() + m_nReadIndex, nChunk);
        pOut += nChunk;
        m_nReadIndex += nChunk;
        nTotal += nChunk;
        nCount -= nChunk;
    }
    return nTotal;
}

void CAppToolsBin::File::_Write(const void* pData, UINT nCount)
{
    if (nCount == 0)
        return;
    if (!pData)
        APP_THROW("Bad pointer");
    m_file.Write(pData, nCount);
}
