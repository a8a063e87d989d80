/*
 * Tests the single-choice and multi-choice enumeration parameters through two small subclasses
 * that fix the name "N" and the key "K", so every expected error text names "K (N)". Single fills
 * its entry list from the values it is given, each with an empty text, and returns the current
 * value as a variant. Multi makes the protected variant accessors public. Each test builds a
 * parameter, drives it through AddEntry, SetValue, Load or Check, and compares the results and the
 * messages captured by CRecordingOutput.
 */
#include "vantor/AppDataRecord.h"
#include "vantor/AppParamEnumMulti.h"
#include "vantor/AppParamEnumSingle.h"
#include "ProfileFixture.h"
#include "tarvic/StringArray.h"

#include <map>
#include <string>
#include <vector>

namespace {

// The entries get empty texts, so each shows its own number as text, as the first test expects
// ("5", "-1").
struct Single : CAppParamEnumSingle
{
    Single(std::initializer_list<DWORD> values = {}) : CAppParamEnumSingle("N")
    {
        SetKey("K");
        for (DWORD dw : values)
            AddEntry(dw, "");
    }
    // GetValue fills a fresh variant, which stays empty while no entry is current; returning it
    // lets a test check vt or IsEmpty directly.
    CAppVariant Value()
    {
        CAppVariant v;
        GetValue(v);
        return v;
    }
};

struct Multi : CAppParamEnumMulti
{
    Multi() : CAppParamEnumMulti("N") { SetKey("K"); }
    using CAppParamEnumMulti::GetVariant;
    using CAppParamEnumMulti::SetVariant;
};

// SetValue(7) reports this when 7 is not an entry; it is shared by the {1, 2, 3} list and the
// empty list.
const std::string kNotIn7 = "Error: The value 7 cannot be set in K (N) because this value is not in the enumeration.";

} // namespace

TEST(EnumSingle, EntriesTextsAndLookups)
{
    // 0xFFFFFFFF is the largest DWORD; its text comes out as "-1", so numbers are shown signed.
    // FindIndex returns that same 0xFFFFFFFF for a value that is not listed, here 6.
    Single param({5, 0xFFFFFFFF});
    DWORD dwValue = 0;
    CString strText;
    param.GetEntry(0, dwValue, strText);
    EXPECT_EQ(strText, "5");
    param.GetEntry(1, dwValue, strText);
    EXPECT_EQ(strText, "-1");
    EXPECT_EQ(param.FindIndex(0xFFFFFFFF), 1u);
    EXPECT_EQ(param.FindIndex(6), 0xFFFFFFFFu);

    // No current entry: empty value, "???"; no default entry: 0.
    EXPECT_TRUE(param.Value().IsEmpty());
    EXPECT_EQ(param.GetFmtValue(nullptr), "???");
    EXPECT_EQ(param.GetDefaultValue(), 0u);

    // SetValue chooses by value: 0xFFFFFFFF sits at index 1, and the value then reads back as
    // VT_UI4.
    param.SetValue(static_cast<DWORD>(0xFFFFFFFF));
    EXPECT_EQ(param.GetCurrentIndex(), 1u);
    EXPECT_EQ(param.Value().vt, VT_UI4);
    EXPECT_EQ(param.GetFmtValue(nullptr), "-1");
    param.SetUnit("V");
    EXPECT_EQ(param.GetUnit(nullptr), "V");

    // FieldRecord(FALSE) collects, in order, the field names Serialize writes; the single
    // enumeration adds BitSize and Unit after Comment, while the multi one stops at Comment.
    FieldRecord names(FALSE);
    param.Serialize(&names);
    EXPECT_EQ(names.m_names, (std::vector<std::string>{"Key", "Name", "Help", "Flags", "Alias", "Current", "Default",
                                 "Value", "Comment", "BitSize", "Unit"}));
}

// A text lent as a view goes in as AddEntry puts a text: cut at a NUL, and an empty
// one shown as its value.
TEST(EnumSingle, LentTextsGoInAsGivenOnes)
{
    using namespace std::string_literals;
    // The "s" suffix keeps the embedded NULs, which a plain literal would end at. The four texts
    // are a normal one, an empty one, one with a NUL inside and one starting with NUL.
    const std::string texts[] = {"Off", "", "a\0b"s, "\0x"s};
    Single given;
    Single lent;
    DWORD dwValue = 7;
    for (const std::string& text : texts) {
        given.AddEntry(dwValue, CString(text));
        lent.AddEntryView(dwValue, text);
        ++dwValue;
    }
    // Both parameters must give the same result: "Off" stays, the empty text for 8 shows "8",
    // "a\0b" is cut to "a", and "\0x" is cut to an empty text that is not replaced by 10.
    for (Single* pParam : {&given, &lent}) {
        CStringArray arrTexts;
        pParam->GetData(arrTexts);
        // str() returns every byte, so a NUL kept inside a stored text would make the comparison
        // fail.
        std::vector<std::string> whole; // every byte, past a NUL too
        for (const CString& str : arrTexts)
            whole.push_back(str.str());
        EXPECT_EQ(whole, (std::vector<std::string>{"Off", "8", "a", ""}));
        CDWordArray arrValues;
        pParam->GetData(arrValues);
        EXPECT_EQ(arrValues.vec(), (std::vector<DWORD>{7, 8, 9, 10}));
    }
}

TEST(EnumSingle, ValuesOutsideTheListAreReportedAndTheFirstEntryTaken)
{
    CRecordingOutput output;
    Single param({1, 2, 3});
    // 7 is not among {1, 2, 3}: exactly one error is logged and the first entry, index 0, becomes
    // current.
    param.SetValue(static_cast<DWORD>(7));
    ASSERT_EQ(Messages(output).size(), 1u);
    EXPECT_EQ(Messages(output)[0], kNotIn7);
    EXPECT_EQ(param.GetCurrentIndex(), 0u);

    output.m_messages.clear();
    // The default follows the same rule, with "default value" in the message, and falls back to
    // index 0.
    param.SetDefaultValue(9);
    EXPECT_EQ(Messages(output).at(0),
        "Error: The default value 9 cannot be set in K (N) because this value is not in the enumeration.");
    EXPECT_EQ(param.GetDefaultIndex(), 0u);

    Single empty;
    output.m_messages.clear();
    empty.SetValue(static_cast<DWORD>(7));
    EXPECT_EQ(Messages(output).at(0), kNotIn7);
    // With no entries there is no first entry to fall back to, so the index stays 0xFFFFFFFF.
    EXPECT_EQ(empty.GetCurrentIndex(), 0xFFFFFFFFu);
}

TEST(EnumSingle, IndexAndSizeReportsChangeNothing)
{
    CRecordingOutput output;
    Single param({1, 2, 3});
    // Only indexes 0 to 2 exist, and the arrays hold 1 and 0 items against 3 entries; each call
    // logs one message, in call order, and GetEntry leaves both outputs as they were.
    DWORD dwValue = 99;
    CString strText = "keep";
    param.GetEntry(3, dwValue, strText);
    param.SetEntryText(3, "x");
    param.SetData(static_cast<DWORD>(8), 3);
    param.SetData(CString("x"), 3);
    CDWordArray values;
    values.Add(1);
    param.SetData(values);
    CStringArray texts;
    param.SetData(texts);
    EXPECT_EQ(Messages(output), (std::vector<std::string>{
                                     "Error: The value corresponding to the entry 3 does not exist in K (N).",
                                     "Error: The text x cannot be set at the index 3 in K (N).",
                                     "Error: Invalid index (3) entered in SetData for the parameter K (N).",
                                     "Error: Invalid index (3) entered in SetData for the parameter K (N).",
                                     "Error: Data size mismatch in SetData for the parameter K (N).",
                                     "Error: Data size mismatch in SetData for the parameter K (N).",
                                 }));
    EXPECT_EQ(dwValue, 99u);
    EXPECT_EQ(strText, "keep");
    param.GetData(texts);
    EXPECT_EQ(Texts(texts), (std::vector<std::string>{"1", "2", "3"}));

    // At index 1, inside the range, both setters take effect.
    param.SetEntryText(1, "two");
    param.SetData(static_cast<DWORD>(20), 1);
    param.GetEntry(1, dwValue, strText);
    EXPECT_EQ(dwValue, 20u);
    EXPECT_EQ(strText, "two");
}

// The rows expect Current and Default to act as indexes: 1 and 2 are kept, an out-of-range one
// takes the other's index, both out of range gives 0, and index 1 of {4, 4} lands on 0, the first
// entry with that value. No row logs a message, and the value texts stay unchanged.
TEST(EnumSingle, CheckNormalisesTextsAndIndexes)
{
    CRecordingOutput output;
    const struct {
        std::vector<std::string> values;
        std::string current, def;
        UINT nCurrent, nDefault;
    } cases[] = {
        {{"10", "20", "30"}, "5", "1", 1, 1},
        {{"10", "20", "30"}, "5", "9", 0, 0},
        {{"10", "20", "30"}, "2", "9", 2, 2},
        {{"4", "4"}, "1", "1", 0, 0},
    };
    for (const auto& c : cases) {
        Single param;
        Load(param, {{"Value", c.values}, {"Current", {c.current}}, {"Default", {c.def}}});
        param.Check(nullptr);
        EXPECT_EQ(param.GetCurrentIndex(), c.nCurrent);
        EXPECT_EQ(param.GetDefaultIndex(), c.nDefault);
        CStringArray texts;
        param.GetData(texts);
        EXPECT_EQ(Texts(texts), c.values);
    }
    EXPECT_TRUE(Messages(output).empty());

    Single unequal;
    Load(unequal, {{"Value", {"1", "2", "3"}}, {"Comment", {"a", "b"}}});
    // A Comment array of two beside three values makes Check throw instead of repairing.
    EXPECT_EQ(ThrownText([&] { unequal.Check(nullptr); }), "Exception >Array Size Error");

    // LoadDefault copies indexes unchecked; the next check repairs them.
    Single param({1, 2});
    // Before Check, LoadDefault(0) leaves the current index at 0xFFFFFFFF; Check then moves it to
    // entry 0. Once value 2 selects index 1, LoadDefault(1) sets the default index to 1.
    param.LoadDefault(0);
    EXPECT_EQ(param.GetCurrentIndex(), 0xFFFFFFFFu);
    param.Check(nullptr);
    EXPECT_EQ(param.GetCurrentIndex(), 0u);
    param.SetValue(static_cast<DWORD>(2));
    param.LoadDefault(1);
    EXPECT_EQ(param.GetDefaultIndex(), 1u);

    // With no entries, Check leaves both indexes at 0xFFFFFFFF instead of forcing them to 0.
    Single empty;
    empty.Check(nullptr);
    EXPECT_EQ(empty.GetCurrentIndex(), 0xFFFFFFFFu);
    EXPECT_EQ(empty.GetDefaultIndex(), 0xFFFFFFFFu);
}

// Three values, one comment and current "2": the shown value is "3" at index 2. Entry 0 takes its
// text from the comment, entry 1 has none and shows its value, and SetEntryText(2) is refused with
// one message.
TEST(EnumSingle, ShortTextsOfALoadedRecordAreNeverReadPast)
{
    Single param;
    Load(param, {{"Value", {"1", "2", "3"}}, {"Comment", {"one"}}, {"Current", {"2"}}});
    EXPECT_EQ(param.GetFmtValue(nullptr), "3");
    DWORD dwValue = 0;
    CString strText;
    param.GetEntry(0, dwValue, strText);
    EXPECT_EQ(strText, "one");
    param.GetEntry(1, dwValue, strText);
    EXPECT_EQ(strText, "2");
    CRecordingOutput output;
    param.SetEntryText(2, "three");
    EXPECT_EQ(Messages(output).size(), 1u);
}

// With an 8-bit size, the image is one byte holding the value 0x22 itself, not its index 1.
TEST(EnumSingle, BinaryImageSelectsByValue)
{
    CRecordingOutput output;
    Single param({0x10, 0x22});
    param.SetBitSize(8);
    param.SetValue(static_cast<DWORD>(0x22));
    CAppDataRecord save(FALSE);
    param.DataSerialize(&save);
    CByteArray image;
    save.GetData(image);
    ASSERT_EQ(image.GetSize(), 1);
    EXPECT_EQ(image[0], 0x22);

    Single loaded({0x10, 0x22});
    loaded.SetBitSize(8);
    loaded.SetValue(static_cast<DWORD>(0x10));
    CAppDataRecord load(TRUE);
    load.SetData(image);
    // Reading that byte selects the entry whose value is 0x22, so index 1 replaces the earlier
    // choice of 0x10, and no message is logged.
    loaded.DataSerialize(&load);
    EXPECT_EQ(loaded.GetCurrentIndex(), 1u);
    EXPECT_TRUE(Messages(output).empty());
}

TEST(EnumMulti, EntriesNumbersAndDisplay)
{
    Multi param;
    // The arguments are default 1, current 0, value 8 and text, in the order GetEntry returns
    // them; the empty text shows as "8".
    param.AddEntry(1, 0, 8, "");
    DWORD dwDefault = 0, dwCurrent = 9, dwValue = 0;
    CString strText;
    param.GetEntry(0, dwDefault, dwCurrent, dwValue, strText);
    EXPECT_EQ(dwDefault, 1u);
    EXPECT_EQ(dwCurrent, 0u);
    EXPECT_EQ(dwValue, 8u);
    EXPECT_EQ(strText, "8");
    // Nothing is shown because no entry has a nonzero current number; after Check the number is
    // still the current 0, not the default 1.
    EXPECT_EQ(param.GetFmtValue(nullptr), "");
    param.Check(nullptr);
    EXPECT_EQ(param.GetNumber(0), 0u);

    Multi four;
    const char* names[] = {"Alpha", "Beta", "Gamma", "Delta"};
    for (DWORD i = 0; i < 4; ++i)
        four.AddEntry(0, 1, i, names[i]);
    // All four entries are selected; at most three texts are listed, then "...". Clearing entry 3
    // removes the ellipsis, and clearing entry 1 removes "Beta".
    EXPECT_EQ(four.GetFmtValue(nullptr), "Alpha, Beta, Gamma, ...");
    four.SetNumber(3, 0);
    EXPECT_EQ(four.GetFmtValue(nullptr), "Alpha, Beta, Gamma");
    four.SetNumber(1, 0);
    EXPECT_EQ(four.GetFmtValue(nullptr), "Alpha, Gamma");

    // GetIndex maps a value to its index and returns 65535 for an unknown one. SetVariant turns
    // the string "5" into the number 5, which reads back as VT_UI4.
    EXPECT_EQ(four.GetIndex(2), 2u);
    EXPECT_EQ(four.GetIndex(77), 65535u);
    four.SetVariant(CAppVariant(CString("5")), 2);
    EXPECT_EQ(four.GetNumber(2), 5u);
    EXPECT_EQ(four.GetVariant(2).vt, VT_UI4);
    four.SetDefaultValue(3, 4);
    EXPECT_EQ(four.GetDefaultValue(3), 4u);
    EXPECT_EQ(four.GetDefaultSizeValue(), 4);

    FieldRecord record(FALSE);
    four.Serialize(&record);
    EXPECT_EQ(record.m_names,
        (std::vector<std::string>{"Key", "Name", "Help", "Flags", "Alias", "Current", "Default", "Value", "Comment"}));
}

// 65535, the not-found index, is out of range: each of the four calls logs the same message, the
// getters return 0, and GetVariant returns a VT_I4 zero rather than VT_UI4.
TEST(EnumMulti, BadIndexesAreReported)
{
    CRecordingOutput output;
    Multi param;
    param.AddEntry(0, 0, 1, "a");
    const std::string kBad = "Error: Invalid index (65535) entered for the parameter K (N).";
    EXPECT_EQ(param.GetNumber(65535), 0u);
    EXPECT_EQ(param.GetDefaultValue(65535), 0u);
    param.SetNumber(65535, 1);
    CAppVariant v = param.GetVariant(65535);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 0);
    EXPECT_EQ(Messages(output), std::vector<std::string>(4, kBad));

    output.m_messages.clear();
    // Index 1 is out of range with a single entry, and an empty array does not match one entry.
    param.SetData(static_cast<DWORD>(3), 1);
    CDWordArray values;
    param.SetData(values);
    EXPECT_EQ(Messages(output),
        (std::vector<std::string>{"Error: Invalid index (1) entered in SetData for the parameter K (N).",
            "Error: Data size mismatch in SetData for the parameter K (N)."}));
}

TEST(EnumMulti, CheckEqualisesTheArraysOrRefusesThem)
{
    Multi fromDefaults;
    // With no Current array, Check takes the numbers from Default: entry 0 gets 1 and entry 1 gets
    // 0.
    Load(fromDefaults, {{"Value", {"1", "2"}}, {"Comment", {"a", "b"}}, {"Default", {"1", "0"}}});
    fromDefaults.Check(nullptr);
    EXPECT_EQ(fromDefaults.GetNumber(0), 1u);
    EXPECT_EQ(fromDefaults.GetNumber(1), 0u);

    Multi noNumbers;
    // With neither array, Check creates two zero defaults. With no Comment array, the two selected
    // entries show empty texts joined as ", ".
    Load(noNumbers, {{"Value", {"1", "2"}}});
    noNumbers.Check(nullptr);
    EXPECT_EQ(noNumbers.GetDefaultSizeValue(), 2);
    EXPECT_EQ(noNumbers.GetNumber(1), 0u);
    noNumbers.SetNumber(0, 1);
    noNumbers.SetNumber(1, 1);
    EXPECT_EQ(noNumbers.GetFmtValue(nullptr), ", ");

    Multi unequal;
    Load(unequal, {{"Value", {"1", "2", "3"}}, {"Default", {"0", "0"}}});
    // A Default array of two beside three values makes Check throw.
    EXPECT_EQ(ThrownText([&] { unequal.Check(nullptr); }), "Exception >Array Size Error");
}

TEST(EnumMulti, UnequalLoadedArraysAreNeverReadPast)
{
    CRecordingOutput output;
    Multi param;
    // Without Check, the Current and Comment arrays hold one item for three values. Reads past
    // their end give zeros and an empty text with no message, and only entry 0 is shown.
    Load(param, {{"Value", {"1", "2", "3"}}, {"Current", {"1"}}, {"Comment", {"a"}}});
    EXPECT_EQ(param.GetFmtValue(nullptr), "a");
    DWORD dwDefault = 9, dwCurrent = 9, dwValue = 9;
    CString strText = "x";
    param.GetEntry(2, dwDefault, dwCurrent, dwValue, strText);
    EXPECT_EQ(dwDefault, 0u);
    EXPECT_EQ(dwCurrent, 0u);
    EXPECT_EQ(dwValue, 3u);
    EXPECT_EQ(strText, "");
    EXPECT_EQ(param.GetNumber(2), 0u);
    EXPECT_EQ(param.GetVariant(2).ulVal, 0u);
    EXPECT_TRUE(Messages(output).empty());
    // A number the record does not hold cannot be written either.
    param.SetNumber(2, 1);
    param.SetDefaultValue(0, 1);
    EXPECT_EQ(Messages(output).size(), 2u);
    EXPECT_EQ(param.GetFmtValue(nullptr), "a");
}
