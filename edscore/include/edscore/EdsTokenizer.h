// CEdsTokenizer: cuts an EDS file into statements, each a list of arguments
// (keyword, its number, "=", fields). It reads bytes in blocks of 16,384 from a
// file or from memory and never reads past what it was given.
//
// Rules: blanks outside quotes are dropped ("Connection Manager" reads
// "ConnectionManager"); "$" starts a comment up to the line end; ";" outside
// quotes and comments ends a statement; a statement without ";" runs on over
// line ends until the next keyword and "=" (or "[") at the start of a line;
// adjacent quoted strings are joined, also across lines; an empty field is the
// one-blank text " "; the trailing digits of a keyword are its own argument
// ("Param12" gives "Param", "12"). CRLF reads as one line end, a UTF-8
// byte-order mark is skipped, and texts that are not valid UTF-8 are taken as
// Windows-1252 and converted to UTF-8.
#pragma once

#include "platform/Collections.h"
#include "platform/String.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

class CEdsTokenizer
{
public:
    static constexpr size_t BUFFER_SIZE = 16384;

    enum EN_READ {
        EN_READ_MORE,     // a statement (maybe empty); more follow
        EN_READ_LAST,     // the last statement (maybe empty): end of file, or the fast list is done
        EN_READ_BAD_BYTE, // a 0 byte before the end of the data
        EN_READ_FAILED,   // the file could not be read
    };

    CEdsTokenizer();
    ~CEdsTokenizer();
    CEdsTokenizer(const CEdsTokenizer&) = delete;
    CEdsTokenizer& operator=(const CEdsTokenizer&) = delete;

    // Starts on a file (FALSE when it cannot be opened) or on bytes that the
    // caller keeps alive until Close.
    BOOL OpenFile(const CString& strPath);
    void OpenMemory(const void* pData, size_t nSize);
    void Close();
    BOOL IsOpen() const { return m_pFile != nullptr || m_pMemory != nullptr; }

    // Reads one statement into astrArgs, with the rest of its line after ";" when
    // that is only blanks and a comment (any other line end reads as an empty
    // statement). nSectionsLeft is the number of listed sections still to come:
    // at 0, a line holding a section header is the last.
    EN_READ GetArg(CStringArray& astrArgs, int nSectionsLeft);
    // The line on which the statement just read ends (1 for the first line).
    int GetLine() const { return m_nStatementLine; }
    // TRUE when the statement just read held a "]" outside quotes.
    BOOL ClosedSection() const { return m_bClosedSection; }

private:
    static constexpr int END_OF_DATA = -1;

    BOOL Refill();
    // TRUE when nothing but 0 bytes is left.
    BOOL RestIsZero();
    // The statement's arguments, read into m_pArgs.
    EN_READ ReadStatement(int nSectionsLeft);
    void PushArg(std::string_view text);
    // As PushArg, for a text followed by at least 15 bytes that may be read: in the
    // block (which is padded for it) or in a padded constant.
    void PushPadded(const unsigned char* pText, size_t nLength);
    // The text of up to 15 bytes at pText, the array having room for it.
    static void PushInPlace(std::vector<CString>& args, const unsigned char* pText, size_t nLength);
    bool TokenEmpty() const { return m_nRun == 0 && m_strToken.empty(); }
    // The text being read, all in m_strToken.
    const std::string& SpillToken();
    // Ends the text being read: it becomes an argument (a keyword's number one more),
    // then c when it is not 0.
    void AddValue(bool bFirst, char c);
    void AddToken(bool bFirst);
    // Adds a text (split off its number when it is a keyword) to the statement's arguments;
    // bInBlock when the text lies in the block.
    void PushToken(std::string_view token, bool bFirst, bool bInBlock);
    // Reads on from just after a field's comma while the statement goes on with fields
    // that are one run followed by their comma (quoted or not), empty fields, blanks,
    // comments and line ends, as ReadStatement would, and a last such field before the
    // ";"; returns where ReadStatement goes on.
    const unsigned char* ReadFields(const unsigned char* p, bool bInStatement,
                                    bool& bNewLine, bool& bLineStart, bool& bInComment, bool& bAfterComma);
    // Takes the run of text (quoted or not) in the block from pFirst up to pRunEnd;
    // returns pRunEnd.
    const unsigned char* TakeRun(const unsigned char* pFirst, const unsigned char* pRunEnd);
    void Reset();

    std::FILE* m_pFile = nullptr;
    size_t m_nFileLeft = 0; // what is still read of the size found at the opening
    const unsigned char* m_pMemory = nullptr;
    size_t m_nMemorySize = 0;
    size_t m_nMemoryPos = 0;
    BOOL m_bReadError = FALSE;
    BOOL m_bStarted = FALSE; // the first block was read (the byte-order mark checked)
    size_t m_nBufPos = 0;
    size_t m_nBufLen = 0;
    int m_nLine = 0; // line ends read so far
    int m_nStatementLine = 0;
    BOOL m_bLineStart = TRUE;
    BOOL m_bClosedSection = FALSE;
    // The statement being read goes straight into the caller's array; the text
    // being read is m_strToken followed by the run of m_nRun bytes at m_nRunStart
    // in the block (most texts are one run and are copied once, into the array).
    std::vector<CString>* m_pArgs = nullptr;
    std::string m_strToken;
    size_t m_nRunStart = 0;
    size_t m_nRun = 0;
    bool m_bTokenHigh = false; // the text being read has bytes above 0x7F
    // What a statement without ";" left for the next: nothing, a "[", or a keyword and "=".
    enum EN_PENDING { EN_PENDING_NONE, EN_PENDING_SECTION, EN_PENDING_KEYWORD };
    EN_PENDING m_nPending = EN_PENDING_NONE;
    std::string m_strPendingKeyword;
    // What was read, and 16 zero bytes after it: a text is copied as a fixed
    // 15 bytes from where it starts (PushPadded), the scans load 16 bytes from
    // any position up to the end, and the first 0 ends them there.
    static constexpr size_t PADDING = 16;
    unsigned char m_szBuffer[BUFFER_SIZE + PADDING];
};
