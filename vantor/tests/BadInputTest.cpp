// Mutated and truncated inputs: every parser either answers or fails the way
// it promises, and nothing reads out of bounds (run under the sanitizers).
#include "vantor/AppException.h"
#include "vantor/AppTools.h"
#include "vantor/AppToolsBin.h"
#include "vantor/AppVariant.h"

#include "RecordingOutput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {
// Builds 0 to 23 characters drawn from the alphabet. The callers' fixed seeds make every run
// produce the same strings, so a failure can be reproduced.
CString RandomText(std::mt19937& rng, const char* pszAlphabet)
{
    const size_t nAlphabet = std::strlen(pszAlphabet);
    CString s;
    const int n = static_cast<int>(rng() % 24);
    for (int i = 0; i < n; ++i)
        s += pszAlphabet[rng() % nAlphabet];
    return s;
}
}

// Feeds 20000 random strings, with random base masks from 0 to 31 and random signedness, to every
// text parser. The throwing parsers may throw only int 0, and GetData may throw only a
// CAppException reading "Exception >Error". Every other call must simply return. At least one
// failure must have been logged over the whole run.
TEST(BadInputTest, NumberParsersFailOnlyAsPromised)
{
    CRecordingOutput out; // StringToDword and ChangeType report here
    std::mt19937 rng(2026);
    for (int i = 0; i < 20000; ++i) {
        const CString s = RandomText(rng, "0123456789abcdefxXbB +-.,%&H\t");
        const int nBases = static_cast<int>(rng() % 32);
        const int bSigned = static_cast<int>(rng() % 2);
        try {
            CAppTools::StringToDwordThrow(s, bSigned, nBases);
        } catch (int n) {
            ASSERT_EQ(n, 0);
        }
        try {
            CAppTools::StringToInt64(s, bSigned, nBases);
        } catch (int n) {
            ASSERT_EQ(n, 0);
        }
        CAppTools::StringToDword(s, bSigned, nBases);
        CByteArray data;
        try {
            CAppTools::GetData(data, s, (rng() % 2) ? CAppTools::EN_BASE_DEC : CAppTools::EN_BASE_HEX);
        } catch (const CAppException& e) {
            ASSERT_EQ(e.GetMessageA(), "Exception >Error");
        }
        // The calls from here on are checked only for returning; their results are ignored.
        DWORD dw = 0;
        CAppTools::IPStringToDword(s, dw);
        CAppTools::GetFormatBase(s);
        CAppTools::GetRootKey(s);
        CString key = s;
        CStringArray paths;
        CAppTools::KeyToPaths(paths, key);
        CAppVariant var(s);
        // Target types run from VT_I1 to VT_I1+7, each with a random cut flag.
        var.ChangeType(static_cast<USHORT>(VT_I1 + rng() % 8), nullptr, static_cast<int>(rng() % 2));
    }
    EXPECT_FALSE(out.m_messages.empty());
}

// Random streams of 1 to 39 bytes, about a quarter of them zero, are read back with a random mix
// until Eof. The mix is 32-bit reads, string reads, and raw reads of up to 15 bytes. A short read
// may throw only "Bad file size", and a raw read never reports more than the buffer. In every case
// the position never passes the length.
TEST(BadInputTest, StreamsReadTruncatedDataCleanly)
{
    std::mt19937 rng(11);
    for (int i = 0; i < 2000; ++i) {
        CAppToolsBin::Memory m;
        const UINT n = rng() % 40;
        for (UINT k = 0; k < n; ++k) {
            const char c = static_cast<char>(rng() % 4 == 0 ? 0 : rng());
            m._Write(&c, 1);
        }
        // An empty stream has nothing to read, so the loop goes on to the next stream.
        if (n == 0)
            continue;
        // The stream is rewound after writing so the reads start at the first byte written.
        m.Seek(0);
        try {
            while (!m.Eof()) {
                switch (rng() % 3) {
                case 0: {
                    std::uint32_t v;
                    m.Read(&v);
                    break;
                }
                case 1: {
                    CString s;
                    m.Read(s);
                    break;
                }
                default: {
                    char buf[16];
                    ASSERT_LE(m._Read(buf, rng() % 16), 16u);
                }
                }
            }
        } catch (const CAppException& e) {
            ASSERT_EQ(e.GetMessageA(), "Exception >Bad file size");
        }
        ASSERT_LE(m.GetPosition(), m.GetLength());
    }
}
