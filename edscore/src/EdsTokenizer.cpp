#include "edscore/EdsTokenizer.h"

#include "platform/RegularFile.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <unistd.h>

namespace {

// TRUE when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t nMore = 0;
        unsigned nMin = 0;
        unsigned nCode = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            nMore = 1;
            nMin = 0x80;
            nCode = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            nMore = 2;
            nMin = 0x800;
            nCode = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            nMore = 3;
            nMin = 0x10000;
            nCode = c & 0x07;
        } else {
            return false;
        }
        if (n - i <= nMore)
            return false;
        for (size_t k = 1; k <= nMore; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            nCode = (nCode << 6) | (p[i + k] & 0x3F);
        }
        if (nCode < nMin || nCode > 0x10FFFF || (nCode >= 0xD800 && nCode <= 0xDFFF))
            return false;
        i += nMore + 1;
    }
    return true;
}

void AppendUtf8(std::string& out, unsigned nCode)
{
    if (nCode < 0x80) {
        out += static_cast<char>(nCode);
    } else if (nCode < 0x800) {
        out += static_cast<char>(0xC0 | (nCode >> 6));
        out += static_cast<char>(0x80 | (nCode & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (nCode >> 12));
        out += static_cast<char>(0x80 | ((nCode >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (nCode & 0x3F));
    }
}

// Windows-1252 to UTF-8; the five unassigned bytes keep their C1 code points.
std::string FromWindows1252(std::string_view s)
{
    static const unsigned short kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D,
        0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string out;
    out.reserve(s.size() + s.size() / 2);
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80 && c < 0xA0)
            AppendUtf8(out, kHigh[c - 0x80]);
        else
            AppendUtf8(out, c);
    }
    return out;
}

// TRUE when a text is not UTF-8: the tree keeps it converted from Windows-1252.
bool IsWindows1252(std::string_view text)
{
    for (const char ch : text)
        if (static_cast<unsigned char>(ch) >= 0x80)
            return !IsValidUtf8(text);
    return false;
}

// The bytes of keyword and field text outside quotes: a run of them ends at a
// blank, a control character or a separator the statement reader acts on.
constexpr std::array<bool, 256> MakePlainBytes()
{
    std::array<bool, 256> abPlain{};
    for (size_t c = 33; c < abPlain.size(); ++c)
        abPlain[c] = true;
    for (const char c : {'"', '$', ',', ';', '=', '[', ']'})
        abPlain[static_cast<unsigned char>(c)] = false;
    return abPlain;
}
constexpr std::array<bool, 256> kPlain = MakePlainBytes();

} // namespace

CEdsTokenizer::CEdsTokenizer() = default;

CEdsTokenizer::~CEdsTokenizer()
{
    Close();
}

BOOL CEdsTokenizer::OpenFile(const CString& strPath)
{
    Close();
    // A FIFO or a device is no description file, and never more than its size is read.
    std::uint64_t nSize = 0;
    const int fd = OpenRegularFile(strPath.GetString(), &nSize);
    if (fd < 0)
        return FALSE;
    m_pFile = ::fdopen(fd, "rb");
    if (m_pFile == nullptr) {
        ::close(fd);
        return FALSE;
    }
    m_nFileLeft = static_cast<size_t>(nSize);
    return TRUE;
}

void CEdsTokenizer::OpenMemory(const void* pData, size_t nSize)
{
    Close();
    static const unsigned char kEmpty = 0;
    m_pMemory = pData != nullptr ? static_cast<const unsigned char*>(pData) : &kEmpty;
    m_nMemorySize = pData != nullptr ? nSize : 0;
}

void CEdsTokenizer::Close()
{
    if (m_pFile != nullptr)
        std::fclose(m_pFile);
    m_pFile = nullptr;
    m_nFileLeft = 0;
    m_pMemory = nullptr;
    m_nMemorySize = 0;
    Reset();
}

void CEdsTokenizer::Reset()
{
    m_nMemoryPos = 0;
    m_bReadError = FALSE;
    m_bStarted = FALSE;
    m_nBufPos = 0;
    m_nBufLen = 0;
    m_nLine = 0;
    m_nStatementLine = 0;
    m_bLineStart = TRUE;
    m_bClosedSection = FALSE;
    m_strArgText.clear();
    m_argSpans.clear();
    m_nTokenStart = 0;
    m_bTokenHigh = false;
    m_astrPending.RemoveAll();
}

BOOL CEdsTokenizer::Refill()
{
    m_nBufPos = 0;
    m_nBufLen = 0;
    if (m_pFile != nullptr) {
        m_nBufLen = std::fread(m_szBuffer, 1, m_nFileLeft < BUFFER_SIZE ? m_nFileLeft : BUFFER_SIZE, m_pFile);
        m_nFileLeft -= m_nBufLen;
        if (m_nBufLen == 0 && std::ferror(m_pFile))
            m_bReadError = TRUE;
    } else if (m_pMemory != nullptr) {
        const size_t nLeft = m_nMemorySize - m_nMemoryPos;
        m_nBufLen = nLeft < BUFFER_SIZE ? nLeft : BUFFER_SIZE;
        std::memcpy(m_szBuffer, m_pMemory + m_nMemoryPos, m_nBufLen);
        m_nMemoryPos += m_nBufLen;
    }
    if (!m_bStarted) {
        m_bStarted = TRUE;
        if (m_nBufLen >= 3 && m_szBuffer[0] == 0xEF && m_szBuffer[1] == 0xBB && m_szBuffer[2] == 0xBF)
            m_nBufPos = 3;
    }
    return m_nBufLen > m_nBufPos;
}

int CEdsTokenizer::GetChar()
{
    if (m_nBufPos >= m_nBufLen && !Refill())
        return END_OF_DATA;
    return m_szBuffer[m_nBufPos++];
}

BOOL CEdsTokenizer::RestIsZero()
{
    for (;;) {
        for (; m_nBufPos < m_nBufLen; ++m_nBufPos)
            if (m_szBuffer[m_nBufPos] != 0)
                return FALSE;
        if (!Refill())
            return TRUE;
    }
}

void CEdsTokenizer::PushArg(std::string_view text)
{
    // The text being read stays last: an argument added while it waits goes before it.
    const size_t nTokenLength = m_strArgText.size() - m_nTokenStart;
    m_argSpans.push_back({m_nTokenStart, text.size()});
    if (nTokenLength == 0)
        m_strArgText.append(text);
    else
        m_strArgText.insert(m_nTokenStart, text);
    m_nTokenStart += text.size();
}

std::string_view CEdsTokenizer::Token() const
{
    return std::string_view(m_strArgText).substr(m_nTokenStart);
}

void CEdsTokenizer::AddValue(bool bFirst, char c)
{
    const std::string_view token = Token();
    size_t nDigits = 0;
    if (bFirst) {
        while (nDigits < token.size() && token[token.size() - 1 - nDigits] >= '0'
            && token[token.size() - 1 - nDigits] <= '9')
            ++nDigits;
    }
    size_t nTextLength = token.size() - nDigits;
    if (nTextLength > 0) {
        if (m_bTokenHigh && IsWindows1252(token.substr(0, nTextLength))) {
            const std::string strText = FromWindows1252(token.substr(0, nTextLength));
            m_strArgText.replace(m_nTokenStart, nTextLength, strText);
            nTextLength = strText.size();
        }
        m_argSpans.push_back({m_nTokenStart, nTextLength});
    }
    if (nDigits > 0)
        m_argSpans.push_back({m_nTokenStart + nTextLength, nDigits});
    m_nTokenStart = m_strArgText.size();
    m_bTokenHigh = false;
    if (c != 0)
        PushArg(std::string_view(&c, 1));
}

void CEdsTokenizer::TakeRun(bool bQuoted)
{
    // A run of text is taken from the block at once, from the byte just read on:
    // bytes one at a time through the statement reader cost most of a large file's reading.
    const size_t nFirst = m_nBufPos - 1;
    size_t nEnd = m_nBufPos;
    unsigned char byAll = m_szBuffer[nFirst];
    if (bQuoted) {
        while (nEnd < m_nBufLen && m_szBuffer[nEnd] >= 32 && m_szBuffer[nEnd] != '"')
            byAll |= m_szBuffer[nEnd++];
    } else {
        while (nEnd < m_nBufLen && kPlain[m_szBuffer[nEnd]])
            byAll |= m_szBuffer[nEnd++];
    }
    m_strArgText.append(reinterpret_cast<const char*>(m_szBuffer + nFirst), nEnd - nFirst);
    m_bTokenHigh = m_bTokenHigh || byAll >= 0x80;
    m_nBufPos = nEnd;
}

void CEdsTokenizer::SkipRun(bool bComment)
{
    // Comments and indentation are passed over within the block without a test per state.
    if (bComment) {
        while (m_nBufPos < m_nBufLen && m_szBuffer[m_nBufPos] != '\n' && m_szBuffer[m_nBufPos] != '\r'
            && m_szBuffer[m_nBufPos] != 0)
            ++m_nBufPos;
    } else {
        while (m_nBufPos < m_nBufLen && (m_szBuffer[m_nBufPos] == ' ' || m_szBuffer[m_nBufPos] == '\t'))
            ++m_nBufPos;
    }
}

CEdsTokenizer::EN_READ CEdsTokenizer::GetArg(CStringArray& astrArgs, int nSectionsLeft)
{
    const EN_READ nRead = ReadStatement(nSectionsLeft);
    // The array is sized once and its texts are set in place, without a temporary
    // text per argument: a large file has millions of them.
    astrArgs.SetSize(static_cast<INT_PTR>(m_argSpans.size()));
    for (size_t i = 0; i < m_argSpans.size(); ++i)
        astrArgs[static_cast<INT_PTR>(i)].str().assign(m_strArgText, m_argSpans[i].first, m_argSpans[i].second);
    return nRead;
}

CEdsTokenizer::EN_READ CEdsTokenizer::ReadStatement(int nSectionsLeft)
{
    m_argSpans.clear();
    m_strArgText.clear();
    m_nTokenStart = 0;
    m_bTokenHigh = false;
    m_bClosedSection = FALSE;
    bool bFirst = true;       // the next argument completes the keyword
    bool bInQuote = false;
    bool bAfterQuote = false; // just after a closing quote
    bool bInComment = false;
    bool bInStatement = false; // an "=" was seen
    bool bNewLine = false;     // a line end was read in this statement
    bool bSection = false;     // a "[" was seen
    bool bAfterComma = false;  // a comma was the last separator
    bool bAfterEquals = false; // an "=" was the last thing apart from blanks

    if (m_astrPending.GetSize() == 1) {
        bFirst = false;
        bSection = true;
    } else if (m_astrPending.GetSize() == 2) {
        bFirst = false;
        bInStatement = true;
        bAfterEquals = true;
        PushArg(m_astrPending[0].str());
        PushArg(m_astrPending[1].str());
    }
    m_astrPending.RemoveAll();

    for (;;) {
        const int c = GetChar();
        if (c == END_OF_DATA || c == 0) {
            if (m_bReadError)
                return EN_READ_FAILED;
            if (c == 0 && !RestIsZero()) {
                // Zero padding up to the end is an end of file; a 0 byte before data is not.
                m_nStatementLine = m_nLine + 1;
                return EN_READ_BAD_BYTE;
            }
            if (!bInComment)
                AddValue(bFirst, 0);
            m_nStatementLine = m_bLineStart ? m_nLine : m_nLine + 1;
            if (m_nStatementLine == 0)
                m_nStatementLine = 1;
            return EN_READ_LAST;
        }
        if (c == '\r')
            continue; // CR LF is one line end
        if (c == '\n') {
            bNewLine = true;
            ++m_nLine;
            m_bLineStart = TRUE;
            if (!bAfterQuote)
                AddValue(bFirst, 0);
            if (!bInStatement) {
                m_nStatementLine = m_nLine;
                // Every listed section has been read: the rest of the file is not needed.
                return (bSection && nSectionsLeft == 0) ? EN_READ_LAST : EN_READ_MORE;
            }
            bInComment = false;
            continue;
        }
        m_bLineStart = FALSE;
        if (bInComment) {
            SkipRun(true);
            continue;
        }

        if (bInQuote) {
            if (c == '"') {
                bInQuote = false;
                bAfterQuote = true;
                if (Token().empty())
                    PushArg(" ");
            } else if (c >= 32) {
                TakeRun(true);
            }
            bAfterEquals = false;
            continue;
        }

        if (bAfterQuote) {
            bAfterComma = false;
            if (c == '"') {
                bInQuote = true; // adjacent strings are joined
                bAfterEquals = false;
                continue;
            }
            if (c == '$') {
                bInComment = true;
                bAfterEquals = false;
                continue;
            }
            if (c <= ' ')
                continue;
            bAfterQuote = false;
        }

        switch (c) {
        case '\t':
        case ' ': SkipRun(false); break;
        case '"':
            bFirst = false;
            bInQuote = true;
            break;
        case '$':
            AddValue(bFirst, 0);
            bInComment = true;
            bFirst = false;
            break;
        case ',':
            if (bAfterComma || bAfterEquals)
                PushArg(" ");
            bAfterComma = true;
            AddValue(bFirst, 0);
            bFirst = false;
            break;
        case ';':
            if (bAfterComma)
                PushArg(" ");
            AddValue(bFirst, 0);
            m_nStatementLine = m_nLine + 1;
            return EN_READ_MORE;
        case '=':
            if (bNewLine) {
                // The previous statement lacked its ";": this keyword starts the next one.
                m_astrPending.Add(IsWindows1252(Token()) ? CString(FromWindows1252(Token())) : CString(Token()));
                m_astrPending.Add("=");
                m_nStatementLine = m_nLine;
                return EN_READ_MORE;
            }
            AddValue(bFirst, '=');
            bFirst = false;
            bInStatement = true;
            bAfterEquals = true;
            break;
        case '[':
            if (bNewLine) {
                m_astrPending.Add("[");
                m_nStatementLine = m_nLine;
                return EN_READ_MORE;
            }
            bFirst = false;
            bSection = true;
            break;
        case ']': m_bClosedSection = TRUE; break;
        default:
            if (c >= 32)
                TakeRun(false);
            bAfterComma = false;
            break;
        }
        if (c != '=' && c != ' ' && c != '\t')
            bAfterEquals = false;
    }
}
