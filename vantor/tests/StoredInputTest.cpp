// Parameters loaded from damaged or hostile stored records: arrays of other
// lengths, indexes and bases far outside, unknown value types and texts that
// are no numbers. Every operation must answer or fail with a library
// exception, never read outside what the record brought.
#include "vantor/AppParamEnumMulti.h"
#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamNumeric.h"
#include "ProfileFixture.h"

#include <random>

namespace {

// Returns nCount number texts, each drawn from the fixed picks by rng modulo their count; nCount 0
// gives an empty array.
std::vector<std::string> Numbers(std::mt19937& rng, size_t nCount)
{
    static const char* const kPicks[] = {"0", "1", "2", "7", "65535", "4294967295", "2147483648", "100"};
    std::vector<std::string> out;
    for (size_t i = 0; i < nCount; ++i)
        out.emplace_back(kPicks[rng() % std::size(kPicks)]);
    return out;
}

// Returns nCount texts that are not plain decimal numbers: an empty text, letters, format
// directives, a hex prefix, a negative sign and an exponent form.
std::vector<std::string> Words(std::mt19937& rng, size_t nCount)
{
    static const char* const kPicks[] = {"", "a", "%s%n", "Alpha", "0x10", "-5", "abc", "1e400"};
    std::vector<std::string> out;
    for (size_t i = 0; i < nCount; ++i)
        out.emplace_back(kPicks[rng() % std::size(kPicks)]);
    return out;
}

// Runs an operation that may refuse the data with a library exception.
template <class F>
void Tolerate(F fn)
{
    // Only CAppException is caught; any other exception still ends the test as a failure.
    try {
        fn();
    } catch (const CAppException&) {
    }
}

} // namespace

class StoredInputTest : public ResourcesFixture
{
protected:
    void SetUp() override
    {
        ResourcesFixture::SetUp();
        // The numeric profile gets seven format entries, the same bound that
        // NumericFromHostileRecords expects of GetBaseIndex.
        AddList(Profile("CAppParamNumeric"), "SYS_FORMAT_VALUE", {"%d", "%08X", "%o", "%b", "%s", "%n%d", "%f"});
    }
    CRecordingOutput m_output;
    // A fixed seed draws the same records on every run, so a failing round repeats.
    std::mt19937 m_rng{20261212};
};

TEST_F(StoredInputTest, EnumerationsFromUnequalRecords)
{
    // In each round an array is left out one time in four; otherwise it holds 0 to 4 entries, so
    // Value, Default, Current and Comment rarely agree in length.
    for (int nRound = 0; nRound < 400; ++nRound) {
        std::map<std::string, std::vector<std::string>> fields;
        for (const char* pszArray : {"Value", "Default", "Current"})
            if (m_rng() % 4 != 0)
                fields[pszArray] = Numbers(m_rng, m_rng() % 5);
        if (m_rng() % 4 != 0)
            fields["Comment"] = Words(m_rng, m_rng() % 5);

        CAppParamEnumMulti multi;
        Load(multi, fields);
        // nIndex runs from 0 to 5, past the at most four entries any array holds, so the calls
        // below also see indexes beyond the record.
        const UINT nIndex = static_cast<UINT>(m_rng() % 6);
        DWORD dw1 = 0, dw2 = 0, dw3 = 0;
        CString strText;
        // These getters and setters run outside Tolerate, so they must cope with a short record
        // without throwing at all.
        multi.GetEntry(nIndex, dw1, dw2, dw3, strText);
        multi.GetNumber(nIndex);
        multi.GetDefaultValue(nIndex);
        multi.SetNumber(nIndex, 1);
        multi.SetDefaultValue(nIndex, 1);
        // The text is asked for both before and after Check, whether Check accepts, repairs or
        // refuses the record.
        multi.GetFmtValue(&m_res);
        Tolerate([&] { multi.Check(&m_res); });
        multi.GetFmtValue(&m_res);

        // The single-choice record takes the indexes as scalars.
        std::map<std::string, std::vector<std::string>> single = fields;
        single.erase("Current");
        single.erase("Default");
        // The arrays become single entries because the single-choice record reads each index as a
        // scalar, not as one index per entry.
        single["Current"] = Numbers(m_rng, 1);
        single["Default"] = Numbers(m_rng, 1);
        CAppParamEnumSingle one;
        Load(one, single);
        one.GetFmtValue(&m_res);
        one.GetEntry(nIndex, dw1, strText);
        one.SetEntryText(nIndex, "x");
        one.GetDefaultValue();
        CAppVariant v;
        one.GetValue(v);
        Tolerate([&] { one.Check(&m_res); });
        one.GetFmtValue(&m_res);
        // The bound check runs only when entries exist, since with no entries no index can be
        // below the count.
        if (one.GetCount() > 0 && m_rng() % 2 == 0) {
            // After a successful check both indexes point at entries.
            Tolerate([&] {
                one.Check(&m_res);
                EXPECT_LT(one.GetCurrentIndex(), one.GetCount());
                EXPECT_LT(one.GetDefaultIndex(), one.GetCount());
            });
        }
    }
}

TEST_F(StoredInputTest, NumericFromHostileRecords)
{
    // Type codes mix known variant types with unknown and out-of-range values.
    static const char* const kTypes[] = {"0", "2", "3", "4", "5", "8", "11", "16", "17", "18", "19", "20", "21",
        "2048", "8195", "65535"};
    // Bases include 0, 1 and the largest 32-bit value, besides values in between.
    static const char* const kBases[] = {"0", "1", "3", "6", "7", "4294967295"};
    for (int nRound = 0; nRound < 400; ++nRound) {
        std::map<std::string, std::vector<std::string>> fields;
        fields["Type"] = {kTypes[m_rng() % std::size(kTypes)]};
        fields["Base"] = {kBases[m_rng() % std::size(kBases)]};
        // Each limit is left out one time in three; otherwise it holds either a number or a word,
        // at random.
        for (const char* pszVariant : {"Value", "Min", "Max", "Default"})
            if (m_rng() % 3 != 0)
                fields[pszVariant] = m_rng() % 2 ? Numbers(m_rng, 1) : Words(m_rng, 1);
        if (m_rng() % 4 == 0)
            fields["Flags"] = {"2048"};

        CAppParamNumeric param;
        param.SetKey("K");
        Load(param, fields);
        Tolerate([&] { param.GetFmtValue(&m_res); });
        param.GetAllowedBases(&m_res);
        param.GetBase(&m_res);
        Tolerate([&] { param.Check(&m_res); });
        Tolerate([&] { param.GetFmtValue(&m_res); });
        // Even after a hostile Base is loaded, switching to hex must leave the base index inside
        // the seven-entry format list.
        param.SetBase(CAppTools::EN_BASE_HEX, &m_res);
        Tolerate([&] { param.GetFmtValue(&m_res); });
        EXPECT_LT(param.GetBaseIndex(), 7u);
    }
}
