// CFile: the MFC file subset over POSIX descriptors.
//
// Sharing modes become advisory locks (flock) among our own processes:
// shareDenyWrite takes a shared lock, shareExclusive an exclusive one, so two
// of our programs see the same sharing violations as on Windows.
// modeAtomic (ours) writes to a temporary file beside the target; Close puts it
// in place with one rename, Abort or destruction without Close discards it, so a
// failed save never destroys the previous file.
// modeCreateNew (ours) makes the file new and exclusive under a fixed
// temporary name, never through a link (tarvic::CreateNewFile).
#pragma once

#include "platform/Object.h"
#include "platform/String.h"

class TARVIC_EXPORT CFileException
{
public:
    enum EN_CAUSE {
        none, genericException, fileNotFound, badPath, tooManyOpenFiles, accessDenied, invalidFile,
        removeCurrentDir, directoryFull, badSeek, hardIO, sharingViolation, lockViolation, diskFull, endOfFile
    };
    CFileException(int cause = none, int lOsError = 0, const CString& strFileName = CString())
        : m_cause(cause), m_lOsError(lOsError), m_strFileName(strFileName) {}
    // A short English text naming the cause and the file.
    CString GetErrorMessage() const;
    static int OsErrorToCause(int nErrno);

    int m_cause;
    int m_lOsError;
    CString m_strFileName;
};

class TARVIC_EXPORT CFile
{
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000, modeWrite = 0x0001, modeReadWrite = 0x0002,
        shareCompat = 0x0000, shareExclusive = 0x0010, shareDenyWrite = 0x0020, shareDenyRead = 0x0030,
        shareDenyNone = 0x0040, modeNoInherit = 0x0080, modeCreate = 0x1000, modeNoTruncate = 0x2000,
        typeText = 0x4000, typeBinary = 0x8000, modeAtomic = 0x10000, modeCreateNew = 0x20000
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile() = default;
    // Opens at once; a failure throws CFileException.
    CFile(const char* lpszFileName, UINT nOpenFlags);
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // FALSE when the file cannot be opened; the cause goes to pError when given.
    virtual BOOL Open(const char* lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
    // Failures of the calls below throw CFileException (a closed file is invalidFile).
    virtual UINT Read(void* lpBuf, UINT nCount);
    virtual void Write(const void* lpBuf, UINT nCount);
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG dwNewLen);
    virtual void Flush();
    // Closes; for modeAtomic this is where the new file replaces the old one,
    // unless a write failed (then it throws and the old file stays).
    virtual void Close();
    // Closes without throwing; a modeAtomic file is discarded.
    virtual void Abort();

    BOOL IsOpen() const { return m_hFile >= 0; }
    CString GetFilePath() const { return m_strFileName; }
    CString GetFileName() const;

    static void Remove(const char* lpszFileName);
    static void Rename(const char* lpszOldName, const char* lpszNewName);

private:
    void ThrowErrno(int nErrno) const;
    void CheckOpen() const;

    int m_hFile = -1;
    CString m_strFileName;
    CString m_strTempName; // the temporary file of a modeAtomic write
    int m_nWriteError = 0; // a failed write: Close discards the temporary
};
