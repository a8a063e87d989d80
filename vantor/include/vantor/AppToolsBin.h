// Byte streams under the binary parameter files, the debug files and the undo
// images: an abstract stream with a position, in memory or on disk.
#pragma once

#include "platform/Collections.h"
#include "platform/File.h"
#include "platform/String.h"
#include "vantor/AppException.h"

#include <type_traits>

class TARVIC_EXPORT CAppToolsBin
{
    CAppToolsBin() = delete;

public:
    class TARVIC_EXPORT Stream
    {
    public:
        virtual ~Stream() = default;
        virtual void RemoveAll() = 0;
        virtual DWORD GetPosition() = 0;
        virtual DWORD GetLength() = 0;
        virtual void Seek(DWORD nPosition) = 0;
        // Reads up to nCount bytes and advances; returns how many came (fewer at the end).
        virtual UINT _Read(void* pData, UINT nCount) = 0;
        virtual void _Write(const void* pData, UINT nCount) = 0;

        BOOL Eof() { return GetPosition() >= GetLength(); }
        void SeekToEnd() { Seek(GetLength()); }
        BOOL IsEndOfLimit(DWORD nLimit) { return GetPosition() >= nLimit; }
        // The characters and one zero byte.
        void Write(const CString& str);
        // One byte; 0 when none could be read.
        char GetChar();
        // Bytes up to a zero byte (consumed, not kept) or the end of the stream.
        void Read(CString& str);

        // A fixed-size value as it lies in memory: "Bad pointer" for null,
        // "Bad file size" when fewer bytes came.
        template <class T>
        void Read(T* pValue)
        {
            static_assert(std::is_trivially_copyable_v<T>, "stream values are plain bytes");
            if (!pValue)
                APP_THROW("Bad pointer");
            if (_Read(pValue, sizeof(T)) != sizeof(T))
                APP_THROW("Bad file size");
        }
        template <class T>
        void Write(const T* pValue)
        {
            static_assert(std::is_trivially_copyable_v<T>, "stream values are plain bytes");
            if (!pValue)
                APP_THROW("Bad pointer");
            _Write(pValue, sizeof(T));
        }
    };

    class TARVIC_EXPORT Memory : public Stream
    {
    public:
        explicit Memory(UINT nGrowBy = 4096);
        void RemoveAll() override;
        DWORD GetPosition() override { return m_nPosition; }
        DWORD GetLength() override { return static_cast<DWORD>(m_data.GetSize()); }
        // "Bad Position" past the end (the end itself is allowed).
        void Seek(DWORD nPosition) override;
        // "Bad pointer" when the stream holds no data at all.
        UINT _Read(void* pData, UINT nCount) override;
        void _Write(const void* pData, UINT nCount) override;

    private:
        CByteArray m_data;
        DWORD m_nPosition = 0;
        UINT m_nGrowBy;
    };

    class TARVIC_EXPORT File : public Stream
    {
    public:
        explicit File(UINT nBufferSize = 4096);
        // Closes; a file written while an exception unwinds is discarded
        // instead, so a failed save leaves the previous file in place.
        ~File() override;

        // "File already open" when open. For writing, the new contents replace
        // the file when it is closed; FALSE when the file cannot be opened.
        BOOL Open(const CString& strPath, BOOL bWrite);
        BOOL IsOpen() const { return m_bOpen; }
        void Close();
        // Closes a file opened for writing without replacing the old one.
        void Abort();

        void RemoveAll() override;
        DWORD GetPosition() override;
        DWORD GetLength() override;
        void Seek(DWORD nPosition) override;
        UINT _Read(void* pData, UINT nCount) override;
        void _Write(const void* pData, UINT nCount) override;

    private:
        UINT m_nBuffered = 0;
        BOOL m_bOpen = FALSE;
        CFile m_file;
        UINT m_nReadIndex = 0;
        CByteArray m_buffer;
        int m_nUncaught = 0;
    };
};
