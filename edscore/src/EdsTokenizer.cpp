#include "edscore/EdsTokenizer.h"

#include "platform/RegularFile.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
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

// The bytes a run of unquoted text goes on over: it ends at a blank, a control
// character, a separator the statement reader acts on, or a byte above 0x7F,
// which the statement reader notes before the run goes on.
constexpr std::array<bool, 256> MakePlainBytes()
{
    std::array<bool, 256> abPlain{};
    for (size_t c = 33; c < 0x80; ++c)
        abPlain[c] = true;
    for (const char c : {'"', '$', ',', ';', '=', '[', ']'})
        abPlain[static_cast<unsigned char>(c)] = false;
    return abPlain;
}
constexpr std::array<bool, 256> kPlain = MakePlainBytes();

// The longest text a string holds in itself (std::string's own buffer).
constexpr size_t IN_PLACE = 15;

// The arguments " " (an empty field) and "=", with the 15 bytes that PushPadded reads after a text.
constexpr unsigned char kBlank[16] = {' '};
constexpr unsigned char kEquals[16] = {'='};

// Blanks, comments and quoted texts are passed over 16 bytes at a time (SSE2, the
// x86-64 baseline): they are most of a file's bytes. The block is followed by 16
// zero bytes and a scan starts at most at its end, so a load never leaves the
// buffer, and the 0 after the data ends every scan there without a test of the end.
inline __m128i Load16(const unsigned char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The offset of the first byte that mask m (one bit per byte) marks.
inline unsigned FirstMarked(int m)
{
    return static_cast<unsigned>(std::countr_zero(static_cast<unsigned>(m)));
}

// The end of a run of blanks and tabs.
const unsigned char* SkipBlanks(const unsigned char* p)
{
    for (;; p += 16) {
        const __m128i x = Load16(p);
        const int nBlank =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(x, _mm_set1_epi8('\t'))));
        if (nBlank != 0xFFFF)
            return p + FirstMarked(~nBlank);
    }
}

// The end of a comment's text: its line end or a 0 byte. A CR is passed over
// as the statement reader would pass over it.
const unsigned char* SkipComment(const unsigned char* p)
{
    for (;; p += 16) {
        const __m128i x = Load16(p);
        const int nEnd =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(x, _mm_setzero_si128())));
        if (nEnd != 0)
            return p + FirstMarked(nEnd);
    }
}

// The end of a run of quoted text: the closing quote, a control character, or a
// byte above 0x7F (below 32 as a signed byte).
const unsigned char* QuotedRunEnd(const unsigned char* p)
{
    for (;; p += 16) {
        const __m128i x = Load16(p);
        const int nEnd =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('"')), _mm_cmplt_epi8(x, _mm_set1_epi8(32))));
        if (nEnd != 0)
            return p + FirstMarked(nEnd);
    }
}

// The block ends with a 0 byte, which is not plain: the run needs no test of the
// block's end per byte.
const unsigned char* PlainRunEnd(const unsigned char* p)
{
    while (kPlain[*p])
        ++p;
    return p;
}

} // namespace

CEdsTokenizer::CEdsTokenizer() = default;

CEdsTokenizer::~CEdsTokenizer()
{
    Close();
}

BOOL CEdsTokenizer::OpenFile(const CString& strPath)
{
    Close();
    // A FIFO or a device is no description file, and never more than its size is read;
    // one of gigabytes is refused from its size.
    std::uint64_t nSize = 0;
    const int fd = OpenRegularFile(strPath.GetString(), &nSize, MAX_DESCRIPTION_FILE_SIZE);
    if (fd < 0)
        return FALSE;
    m_pFile = ::fdopen(fd, "rb");
    if (m_pFile == nullptr) {
        ::close(fd);
        return FALSE;
    }
    // Blocks go straight into m_szBuffer: a stream buffer would be one more copy, and
    // its allocation at the first read costs a small file's run a few page faults.
    std::setvbuf(m_pFile, nullptr, _IONBF, 0);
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
    m_pArgs = nullptr;
    m_strToken.clear();
    m_nRun = 0;
    m_bTokenHigh = false;
    m_nPending = EN_PENDING_NONE;
    m_strPendingKeyword.clear();
}

BOOL CEdsTokenizer::Refill()
{
    SpillToken(); // the run in the block would be overwritten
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
    std::memset(m_szBuffer + m_nBufLen, 0, PADDING);
    if (!m_bStarted) {
        m_bStarted = TRUE;
        if (m_nBufLen >= 3 && m_szBuffer[0] == 0xEF && m_szBuffer[1] == 0xBB && m_szBuffer[2] == 0xBF)
            m_nBufPos = 3;
    }
    return m_nBufLen > m_nBufPos;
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
    // The text being read is not in the array yet: an argument added while it waits goes before it.
    m_pArgs->emplace_back(text);
}

inline void CEdsTokenizer::PushPadded(const unsigned char* pText, size_t nLength)
{
    // Nearly every argument fits in the string itself (15 bytes): a copy of a fixed
    // 15 bytes, cut to length, is made inline, where a copy of any length calls memcpy.
    static_assert(PADDING >= IN_PLACE, "the fixed copy stays inside the block");
    std::vector<CString>& args = *m_pArgs;
    if (nLength <= IN_PLACE && args.size() != args.capacity())
        PushInPlace(args, pText, nLength);
    else
        args.emplace_back(std::string_view(reinterpret_cast<const char*>(pText), nLength));
}

// Flattened, so that the fixed length reaches the copy inside the vector's emplace_back.
__attribute__((always_inline, flatten)) inline void CEdsTokenizer::PushInPlace(
    std::vector<CString>& args, const unsigned char* pText, size_t nLength)
{
    args.emplace_back(std::string_view(reinterpret_cast<const char*>(pText), IN_PLACE)).str().erase(nLength);
}

const std::string& CEdsTokenizer::SpillToken()
{
    if (m_nRun > 0) {
        m_strToken.append(reinterpret_cast<const char*>(m_szBuffer + m_nRunStart), m_nRun);
        m_nRun = 0;
    }
    return m_strToken;
}

void CEdsTokenizer::AddToken(bool bFirst)
{
    // A text that is one run in the block (a keyword, nearly always) is read there, not copied first.
    const bool bInBlock = m_strToken.empty();
    const std::string_view token = bInBlock
        ? std::string_view(reinterpret_cast<const char*>(m_szBuffer + m_nRunStart), m_nRun)
        : std::string_view(SpillToken());
    PushToken(token, bFirst, bInBlock);
    m_nRun = 0;
    m_strToken.clear();
    m_bTokenHigh = false;
}

void CEdsTokenizer::PushToken(std::string_view token, bool bFirst, bool bInBlock)
{
    size_t nDigits = 0;
    if (bFirst) {
        while (nDigits < token.size() && token[token.size() - 1 - nDigits] >= '0'
            && token[token.size() - 1 - nDigits] <= '9')
            ++nDigits;
    }
    const std::string_view text = token.substr(0, token.size() - nDigits);
    const auto push = [&](std::string_view part) {
        if (bInBlock)
            PushPadded(reinterpret_cast<const unsigned char*>(part.data()), part.size());
        else
            PushArg(part);
    };
    if (!text.empty()) {
        if (m_bTokenHigh && IsWindows1252(text))
            m_pArgs->emplace_back(FromWindows1252(text));
        else
            push(text);
    }
    if (nDigits > 0)
        push(token.substr(text.size()));
}

inline void CEdsTokenizer::AddValue(bool bFirst, char c)
{
    // Most texts are one run in the block, neither a keyword nor beyond ASCII:
    // they go to the array as they are.
    if (m_nRun > 0 && m_strToken.empty() && !bFirst && !m_bTokenHigh) {
        PushPadded(m_szBuffer + m_nRunStart, m_nRun);
        m_nRun = 0;
    } else if (!TokenEmpty()) {
        AddToken(bFirst);
    }
    if (c != 0)
        PushArg(std::string_view(&c, 1));
}

inline const unsigned char* CEdsTokenizer::TakeRun(const unsigned char* pFirst, const unsigned char* p)
{
    // A run of text is taken from the block at once, from the byte just read on:
    // bytes one at a time through the statement reader cost most of a large file's reading.
    const size_t nFirst = static_cast<size_t>(pFirst - m_szBuffer);
    m_bTokenHigh = m_bTokenHigh || m_szBuffer[nFirst] >= 0x80;
    // A run cut by a byte above 0x7F goes on in place.
    if (m_nRun > 0 && m_nRunStart + m_nRun != nFirst)
        SpillToken();
    if (m_nRun == 0)
        m_nRunStart = nFirst;
    m_nRun = static_cast<size_t>(p - m_szBuffer) - m_nRunStart;
    return p;
}

// Flattened: a compiler that leaves the argument's copy out of line costs a call per field.
__attribute__((flatten)) const unsigned char* CEdsTokenizer::ReadFields(const unsigned char* p, bool bInStatement,
                                              bool& bNewLine, bool& bLineStart, bool& bInComment, bool& bAfterComma)
{
    // A loop of its own keeps the read position in a register: in the statement
    // reader's loop it lives in memory. What it does not know it leaves there.
    // The flags and the line count are kept in locals and stored once on the way
    // out: through the references, each argument's copy made the compiler store them again.
    bool bLine = bLineStart;
    bool bLineEnd = bNewLine;
    int nLines = 0;
    const auto leave = [&](const unsigned char* pAt, bool bComment, bool bComma) {
        bLineStart = bLine;
        bNewLine = bLineEnd;
        m_nLine += nLines;
        if (nLines > 0)
            bInComment = false;
        bInComment = bInComment || bComment;
        bAfterComma = bAfterComma && bComma;
        return pAt;
    };
    // The 0 byte after the block's data stops every test below: at the end, the
    // statement reader takes over.
    for (;;) {
        const unsigned char c = *p;
        if (kPlain[c]) {
            const unsigned char* pRunEnd = PlainRunEnd(p + 1);
            if (*pRunEnd != ',' && *pRunEnd != ';')
                return leave(p, false, true);
            PushPadded(p, static_cast<size_t>(pRunEnd - p));
            bLine = false;
            if (*pRunEnd == ';') // the last field: the statement reader ends the statement
                return leave(pRunEnd, false, false);
            p = pRunEnd + 1;
            continue;
        }
        if (c == '"') {
            if (p[1] < 32 || p[1] >= 0x80 || p[1] == '"')
                return leave(p, false, true);
            const unsigned char* pRunEnd = QuotedRunEnd(p + 2);
            if (pRunEnd[0] != '"' || (pRunEnd[1] != ',' && pRunEnd[1] != ';'))
                return leave(p, false, true);
            PushPadded(p + 1, static_cast<size_t>(pRunEnd - p - 1));
            bLine = false;
            if (pRunEnd[1] == ';')
                return leave(pRunEnd + 1, false, false);
            p = pRunEnd + 2;
            continue;
        }
        if (c == ' ' || c == '\t') {
            p = SkipBlanks(p + 1);
            bLine = false;
            continue;
        }
        if (c == ',') {
            PushPadded(kBlank, 1); // an empty field
            ++p;
            bLine = false;
            continue;
        }
        const unsigned char* pLineEnd = p;
        if (c == '$') {
            bLine = false;
            pLineEnd = SkipComment(p + 1);
            if (*pLineEnd != '\n' || !bInStatement)
                return leave(pLineEnd, true, true);
        } else if (c == '\r' && p[1] == '\n') {
            pLineEnd = p + 1;
        }
        if (*pLineEnd != '\n' || !bInStatement)
            return leave(p, false, true);
        // A line end inside the statement, and the next line's indentation.
        p = pLineEnd + 1;
        ++nLines;
        bLineEnd = true;
        const unsigned char* pText = SkipBlanks(p);
        bLine = pText == p;
        p = pText;
    }
}

CEdsTokenizer::EN_READ CEdsTokenizer::GetArg(CStringArray& astrArgs, int nSectionsLeft)
{
    // The arguments are made in place in the array, each from its text in the
    // block: a large file has millions of them.
    m_pArgs = &astrArgs.vec();
    m_pArgs->clear();
    return ReadStatement(nSectionsLeft);
}

CEdsTokenizer::EN_READ CEdsTokenizer::ReadStatement(int nSectionsLeft)
{
    m_strToken.clear();
    m_nRun = 0;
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

    if (m_nPending == EN_PENDING_SECTION) {
        bFirst = false;
        bSection = true;
    } else if (m_nPending == EN_PENDING_KEYWORD) {
        bFirst = false;
        bInStatement = true;
        bAfterEquals = true;
        PushArg(m_strPendingKeyword);
        PushArg("=");
    }
    m_nPending = EN_PENDING_NONE;

    // The read position and the line-start flag stay in registers while the
    // statement is read, and are stored on the way out.
    const unsigned char* p = m_szBuffer + m_nBufPos;
    const unsigned char* pEnd = m_szBuffer + m_nBufLen;
    bool bLineStart = m_bLineStart != FALSE;
    const auto leave = [&](EN_READ nRead, int nStatementLine) {
        m_nBufPos = static_cast<size_t>(p - m_szBuffer);
        m_bLineStart = bLineStart ? TRUE : FALSE;
        m_nStatementLine = nStatementLine;
        return nRead;
    };
    // A field's text is taken with the closing quote and the comma that nearly always
    // follow it at once, as the next turns of the loop would take them.
    const auto takeComma = [&] {
        if (p < pEnd && *p == ',') {
            ++p;
            bAfterQuote = false;
            bAfterEquals = false;
            bAfterComma = true;
            AddValue(bFirst, 0);
            bFirst = false;
        }
    };
    const auto takeQuoted = [&](const unsigned char* pFirst, const unsigned char* pRunEnd) {
        p = TakeRun(pFirst, pRunEnd);
        if (p < pEnd && *p == '"') {
            ++p;
            bInQuote = false;
            bAfterQuote = true;
            takeComma();
        }
    };

    for (;;) {
        int c = END_OF_DATA;
        if (p < pEnd) {
            c = *p++;
        } else {
            m_nBufPos = m_nBufLen;
            const BOOL bMore = Refill();
            p = m_szBuffer + m_nBufPos;
            pEnd = m_szBuffer + m_nBufLen;
            if (bMore)
                c = *p++;
        }
        if (c < 32) {
            if (c == '\n') {
                bNewLine = true;
                ++m_nLine;
                bLineStart = true;
                if (!bAfterQuote)
                    AddValue(bFirst, 0);
                if (!bInStatement) {
                    // Every listed section has been read: the rest of the file is not needed.
                    return leave((bSection && nSectionsLeft == 0) ? EN_READ_LAST : EN_READ_MORE, m_nLine);
                }
                bInComment = false;
                // The next line's indentation is passed over with the line end, as the
                // next turn would pass it over (in a quoted text it is text).
                if (!bInQuote && !bAfterQuote) {
                    const unsigned char* pText = SkipBlanks(p);
                    if (pText != p) {
                        p = pText;
                        bLineStart = false;
                    }
                }
                continue;
            }
            if (c <= 0) {
                if (m_bReadError)
                    return leave(EN_READ_FAILED, m_nStatementLine);
                if (c == 0) {
                    m_nBufPos = static_cast<size_t>(p - m_szBuffer);
                    const BOOL bZero = RestIsZero();
                    p = m_szBuffer + m_nBufPos;
                    pEnd = m_szBuffer + m_nBufLen;
                    // Zero padding up to the end is an end of file; a 0 byte before data is not.
                    if (!bZero)
                        return leave(EN_READ_BAD_BYTE, m_nLine + 1);
                }
                if (!bInComment)
                    AddValue(bFirst, 0);
                const int nLine = bLineStart ? m_nLine : m_nLine + 1;
                return leave(EN_READ_LAST, nLine == 0 ? 1 : nLine);
            }
            if (c == '\r')
                continue; // CR LF is one line end
        }
        bLineStart = false;
        if (bInComment) {
            p = SkipComment(p);
            continue;
        }

        if (bInQuote) {
            if (c == '"') {
                bInQuote = false;
                bAfterQuote = true;
                if (TokenEmpty())
                    PushPadded(kBlank, 1);
            } else if (c >= 32) {
                takeQuoted(p - 1, QuotedRunEnd(p));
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
                p = SkipComment(p);
                continue;
            }
            if (c <= ' ')
                continue;
            bAfterQuote = false;
        }

        // The first byte of a run of text or of a quoted text, the most frequent cases, are
        // taken before the switch: the switch's jump showed as the dearest step of the reading.
        if (kPlain[c]) {
            bAfterEquals = false;
            // A field that is one run followed by its comma, most of a file's fields,
            // goes to the array at once, past the run's bookkeeping.
            const unsigned char* pRun = p - 1;
            const unsigned char* pRunEnd = PlainRunEnd(p);
            if (bFirst && TokenEmpty()) {
                // So are a statement's keyword and its "=", after blanks or at once.
                const unsigned char* pEquals = pRunEnd;
                if (pEquals < pEnd && (*pEquals == ' ' || *pEquals == '\t'))
                    pEquals = SkipBlanks(pEquals + 1);
                if (pEquals < pEnd && *pEquals == '=') {
                    PushToken(std::string_view(reinterpret_cast<const char*>(pRun), static_cast<size_t>(pRunEnd - pRun)), true, true);
                    PushPadded(kEquals, 1);
                    p = pEquals + 1;
                    bFirst = false;
                    bInStatement = true;
                    bAfterEquals = true;
                    bAfterComma = false;
                    continue;
                }
            }
            if (pRunEnd < pEnd && *pRunEnd == ',' && !bFirst && TokenEmpty()) {
                PushPadded(pRun, static_cast<size_t>(pRunEnd - pRun));
                bAfterComma = true;
                p = ReadFields(pRunEnd + 1, bInStatement, bNewLine, bLineStart, bInComment, bAfterComma);
                continue;
            }
            bAfterComma = false;
            p = TakeRun(pRun, pRunEnd);
            takeComma();
            continue;
        }
        if (c == '"') {
            bFirst = false;
            bAfterEquals = false;
            if (p < pEnd && *p >= 32 && *p != '"') {
                // The same for a quoted field that is one run, with its closing quote and comma.
                const unsigned char* pRunEnd = QuotedRunEnd(p + 1);
                if (pEnd - pRunEnd >= 2 && pRunEnd[0] == '"' && pRunEnd[1] == ',' && *p < 0x80 && TokenEmpty()) {
                    PushPadded(p, static_cast<size_t>(pRunEnd - p));
                    bAfterComma = true;
                    p = ReadFields(pRunEnd + 2, bInStatement, bNewLine, bLineStart, bInComment, bAfterComma);
                    continue;
                }
                bInQuote = true;
                takeQuoted(p, pRunEnd);
            } else {
                bInQuote = true;
            }
            continue;
        }
        switch (c) {
        case '\t':
        case ' ': p = SkipBlanks(p); break;
        case '$':
            AddValue(bFirst, 0);
            bInComment = true;
            bFirst = false;
            p = SkipComment(p);
            break;
        case ',':
            if (bAfterComma || bAfterEquals)
                PushPadded(kBlank, 1);
            bAfterComma = true;
            AddValue(bFirst, 0);
            bFirst = false;
            break;
        case ';': {
            if (bAfterComma)
                PushPadded(kBlank, 1);
            AddValue(bFirst, 0);
            const int nLine = m_nLine + 1;
            // The line end that nearly always follows, after blanks or a comment, is taken
            // with the statement: read alone, it was an empty statement, one call in two.
            const unsigned char* pRest = p;
            while (pRest < pEnd && (*pRest == ' ' || *pRest == '\t' || *pRest == '\r'))
                ++pRest;
            if (pRest < pEnd && *pRest == '$')
                pRest = SkipComment(pRest + 1);
            if (pRest < pEnd && *pRest == '\n') {
                p = pRest + 1;
                ++m_nLine;
                // The next line's indentation too, as the next statement would pass it over.
                const unsigned char* pText = SkipBlanks(p);
                bLineStart = pText == p;
                p = pText;
            }
            return leave(EN_READ_MORE, nLine);
        }
        case '=':
            if (bNewLine) {
                // The previous statement lacked its ";": this keyword starts the next one.
                const std::string& strKeyword = SpillToken();
                m_strPendingKeyword = IsWindows1252(strKeyword) ? FromWindows1252(strKeyword) : strKeyword;
                m_nPending = EN_PENDING_KEYWORD;
                return leave(EN_READ_MORE, m_nLine);
            }
            AddValue(bFirst, '=');
            bFirst = false;
            bInStatement = true;
            bAfterEquals = true;
            break;
        case '[':
            if (bNewLine) {
                m_nPending = EN_PENDING_SECTION;
                return leave(EN_READ_MORE, m_nLine);
            }
            bFirst = false;
            bSection = true;
            break;
        case ']': m_bClosedSection = TRUE; break;
        default:
            bAfterComma = false;
            if (c >= 32) {
                p = TakeRun(p - 1, PlainRunEnd(p));
                takeComma();
            }
            break;
        }
        if (c != '=' && c != ' ' && c != '\t')
            bAfterEquals = false;
    }
}
