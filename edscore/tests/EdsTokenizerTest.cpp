#include "EdsTestSupport.h"

#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;
using StatementList = std::vector<Args>;

StatementList ArgsOf(const std::vector<ST_STATEMENT>& statements)
{
    StatementList list;
    for (const ST_STATEMENT& s : statements)
        list.push_back(s.args);
    return list;
}

std::string WithCrLf(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

struct ST_TOKEN_CASE
{
    const char* pszName;
    std::string text;
    StatementList statements;
};

const std::vector<ST_TOKEN_CASE>& Cases()
{
    static const std::vector<ST_TOKEN_CASE> cases = {
        {"empty fields between commas", "Key = a,,b;\n", {{"Key", "=", "a", " ", "b"}}},
        {"empty field after the equals sign", "Key = ,b;\n", {{"Key", "=", " ", "b"}}},
        {"empty field before the semicolon", "Key = a,;\n", {{"Key", "=", "a", " "}}},
        {"nothing after the equals sign", "Key = ;\n", {{"Key", "="}}},
        {"empty quoted string", "Key = \"\";\n", {{"Key", "=", " "}}},
        {"keyword beginning with a digit", "1_Ports = 1;\n", {{"1_Ports", "=", "1"}}},
        {"keywords with and without blanks before the equals sign",
            "A=1;\nParam12\t= 2;\n12 = 3;\n  Ab\xE9\x31 = 4;\n",
            {{"A", "=", "1"}, {"Param", "12", "=", "2"}, {"12", "=", "3"}, {"Ab\xC3\xA9", "1", "=", "4"}}},
        {"keyword number split off", "Param3 = 0, , \"Speed\";\n", {{"Param", "3", "=", "0", " ", "Speed"}}},
        {"adjacent quoted strings joined", "Name = \"Part A\" \"Part B\";\n", {{"Name", "=", "Part APart B"}}},
        {"quoted string joined across lines and a comment",
            "Name = \"Part A\" $ first half\n       \"Part B\";\n", {{"Name", "=", "Part APart B"}}},
        {"separators inside quotes", "Help = \"a, b; [c] $d\";\n", {{"Help", "=", "a, b; [c] $d"}}},
        {"blanks removed from a section header", "[Connection Manager]\n", {{"ConnectionManager"}}},
        {"comments and empty lines give nothing", "$ only a comment\n\n   \n[File] $ header\n", {{"File"}}},
        {"an entry over several lines",
            "Connection1 =\n    0x04010002,   $ trigger\n    0x44640405,\n    \"Name\";\n",
            {{"Connection", "1", "=", "0x04010002", "0x44640405", "Name"}}},
        {"unquoted path", "Path = 20 04 24 01;\n", {{"Path", "=", "20042401"}}},
        {"a semicolon ends a statement", "A = 1; B = 2;\n", {{"A", "=", "1"}, {"B", "=", "2"}}},
        {"missing semicolon: the next keyword keeps its number",
            "Param3 = 1\nParam4 = 1;\n", {{"Param", "3", "=", "1"}, {"Param4", "=", "1"}}},
        {"missing semicolon before a section header", "Key = 1\n[Device]\nVendCode = 1;\n",
            {{"Key", "=", "1"}, {"Device"}, {"VendCode", "=", "1"}}},
        {"tab after the equals sign counts as a blank", "Key =\t,b;\n", {{"Key", "=", " ", "b"}}},
        {"last statement without a line end", "[Device]\nVendCode = 1;", {{"Device"}, {"VendCode", "=", "1"}}},
        {"statement cut by the end of the file", "Key = \"abc", {{"Key", "=", "abc"}}},
        {"unterminated comment at the end", "Key = 1; $ trailing", {{"Key", "=", "1"}}},
        {"control characters dropped", "Ke\x01y = \"a\tb\";\n", {{"Key", "=", "ab"}}},
        {"fields followed at once by quotes, commas and indented lines",
            "Param5 =\n    7,\"Name\",\"\", 0x10,\n\t  \"Help\" ,8,,\n  x;\nKey = \"a\"\n  ,b;\n",
            {{"Param", "5", "=", "7", "Name", " ", "0x10", "Help", "8", " ", "x"}, {"Key", "=", "a", "b"}}},
        {"fields with comments, empty fields and line ends after their commas",
            "Param7 =\n    0,   $ reserved\n    6,\"20 04\", $ path\n$ a line of its own\n9,\"ms\",,\n\t,\"\",x,\n  2;\n",
            {{"Param", "7", "=", "0", "6", "20 04", "9", "ms", " ", " ", " ", "x", "2"}}},
        {"fields without an equals sign end at the line end", "Key, a, b,\nc, d;\nK2, a, $ note\ne, f;\n",
            {{"Key", "a", "b"}, {"c", "d"}, {"K", "2", "a"}, {"e", "f"}}},
        {"last fields before the semicolon, quoted or not", "Enum1 = 0,\"Off\",1,\"Auto\";\nE = 1,x;\n",
            {{"Enum", "1", "=", "0", "Off", "1", "Auto"}, {"E", "=", "1", "x"}}},
        {"a CR alone between fields", "D = a,\rb,\r\n c;\n", {{"D", "=", "a", "b", "c"}}},
        {"a keyword after a field's comma and a line end", "E = 1,\n  F = 2;\n", {{"E", "=", "1"}, {"F", "=", "2"}}},
    };
    return cases;
}

TEST(EdsTokenizerTest, StatementsWithLfCrLfAndByteOrderMark)
{
    for (const ST_TOKEN_CASE& c : Cases()) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(ArgsOf(Statements(c.text)), c.statements) << "LF";
        EXPECT_EQ(ArgsOf(Statements(WithCrLf(c.text))), c.statements) << "CRLF";
        EXPECT_EQ(ArgsOf(Statements("\xEF\xBB\xBF" + c.text)), c.statements) << "byte-order mark";
    }
}

TEST(EdsTokenizerTest, LinesAreWhereStatementsEnd)
{
    const std::string text = "$ header\n"         // 1
                             "[Device]\n"         // 2
                             "A = 1; B = 2;\n"    // 3
                             "C = 3; \t $ note\n" // 4: its line end is read with it
                             "Long =\n"           // 5
                             "   1, $ note\n"     // 6
                             "   2;\n"            // 7
                             "Missing = 1\n"      // 8
                             "Next = 2;";         // 9
    for (const std::string& variant : {text, WithCrLf(text)}) {
        const std::vector<ST_STATEMENT> statements = Statements(variant);
        ASSERT_EQ(statements.size(), 7u);
        EXPECT_EQ(statements[0].nLine, 2);
        EXPECT_EQ(statements[1].nLine, 3);
        EXPECT_EQ(statements[2].nLine, 3);
        EXPECT_EQ(statements[3].nLine, 4);
        EXPECT_EQ(statements[4].nLine, 7);
        EXPECT_EQ(statements[5].nLine, 8); // ends where the next keyword shows its "="
        EXPECT_EQ(statements[6].nLine, 9);
    }
}

TEST(EdsTokenizerTest, ZeroBytes)
{
    // Zero padding up to the end is the end of the file.
    CEdsTokenizer::EN_READ nLast = CEdsTokenizer::EN_READ_MORE;
    std::string padded = "A = 1;\n";
    padded.append(40000, '\0');
    EXPECT_EQ(ArgsOf(Statements(padded, &nLast)), StatementList({{"A", "=", "1"}}));
    EXPECT_EQ(nLast, CEdsTokenizer::EN_READ_LAST);

    // A 0 byte with data after it (even one block later) is a bad byte on its line.
    for (size_t nGap : {size_t(0), size_t(20000)}) {
        std::string text = "A = 1;\nB = 2;\n";
        text += '\0';
        text.append(nGap, '\0');
        text += "C = 3;\n";
        CEdsTokenizer tokenizer;
        tokenizer.OpenMemory(text.data(), text.size());
        CStringArray args;
        // A and B, each with its line end, then the 0 byte.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(tokenizer.GetArg(args, 1), CEdsTokenizer::EN_READ_MORE);
        EXPECT_EQ(tokenizer.GetArg(args, 1), CEdsTokenizer::EN_READ_BAD_BYTE);
        EXPECT_EQ(tokenizer.GetLine(), 3);
    }
}

TEST(EdsTokenizerTest, TextsBecomeUtf8)
{
    // UTF-8 stays; other bytes are read as Windows-1252.
    EXPECT_EQ(ArgsOf(Statements("Name = \"Caf\xC3\xA9\";\n")), StatementList({{"Name", "=", "Caf\xC3\xA9"}}));
    EXPECT_EQ(ArgsOf(Statements("Name = \"Caf\xE9 \x80 \x81\";\n")),
        StatementList({{"Name", "=", "Caf\xC3\xA9 \xE2\x82\xAC \xC2\x81"}}));
    // A broken or overlong sequence is not UTF-8.
    EXPECT_EQ(ArgsOf(Statements("N = \"\xC3\";\n")), StatementList({{"N", "=", "\xC3\x83"}}));
    EXPECT_EQ(ArgsOf(Statements("N = \"\xC0\xAF\";\n")), StatementList({{"N", "=", "\xC3\x80\xC2\xAF"}}));
}

TEST(EdsTokenizerTest, TextsAcrossTheBlockBoundary)
{
    // A text is read from the block in runs; a run the block boundary cuts is kept
    // before the next block is read. Each statement is placed so that the boundary
    // falls on each of its bytes in turn.
    const std::vector<std::string> texts = {
        "Param12 = 0x00C7, , \"Speed\" \"Limit\"; $ a comment\n",
        "[Connection Manager]\n",
        "Name = \"Caf\xE9 au lait\", Caf\xC3\xA9 au lait, \"\";\n",
        "Key = 1\nNext\xE9\x31 = 2;\n",
        "Help = \"a\tb\" $ note\n  \"c\";\n",
        // Fields taken with the quote, comma and indentation that follow them.
        "Param5 =\n    7,\"Name\",\"\", 0x10,\n\t  \"Help\" ,8,,\n  x;\n",
        "Key = \"a\"\n  ,b;\n",
        // Fields read with the blanks, comments, empty fields and line ends after them.
        "Param7 =\n    0,   $ reserved\r\n    6,\"20 04\", $ path\n$ own line\n9,\"ms\",,\n\t,\"\",x,\n  2;\n",
        "Enum1 = 0,\"Off\",1,\"Auto\";\n",
        // Fields on either side of the 15 bytes copied in place, blanks and a comment over 16 bytes.
        "Param9 = 123456789012345,1234567890123456,                  $ a comment of more than 16\n"
        "  \"a quoted text of 17\",\"fifteen bytes..\",x;\n",
    };
    const std::string line = "$ padding\n";
    for (const std::string& text : texts) {
        const std::vector<ST_STATEMENT> expected = Statements(text);
        for (size_t nShift = 1; nShift <= text.size(); ++nShift) {
            // A comment line of the right length puts the statement nShift bytes before the boundary.
            std::string padded = "$" + std::string(CEdsTokenizer::BUFFER_SIZE - nShift - 1 - line.size(), ' ') + "\n";
            padded += line + text;
            const std::vector<ST_STATEMENT> statements = Statements(padded);
            ASSERT_EQ(ArgsOf(statements), ArgsOf(expected)) << text << " cut " << nShift << " bytes in";
            for (size_t i = 0; i < statements.size(); ++i)
                EXPECT_EQ(statements[i].nLine, expected[i].nLine + 2) << text << " cut " << nShift << " bytes in";
        }
    }
}

TEST(EdsTokenizerTest, RunsStopAtEachPositionOfAWord)
{
    // Blanks, comments and quoted texts are passed over eight bytes at a time: the byte
    // that ends or changes them must be seen wherever it falls in those eight.
    for (size_t n = 0; n <= 17; ++n) {
        SCOPED_TRACE(n);
        const std::string run(n, 'q');
        const std::string blanks(n, ' ');
        EXPECT_EQ(ArgsOf(Statements("Key =" + blanks + "\t" + blanks + "a" + blanks + "b;\n")),
            StatementList({{"Key", "=", "ab"}}));
        EXPECT_EQ(ArgsOf(Statements("N = \"" + run + "\tx" + run + "\";\n")), StatementList({{"N", "=", run + "x" + run}}));
        EXPECT_EQ(ArgsOf(Statements("N = \"" + run + "\xE9" + run + "\";\n")),
            StatementList({{"N", "=", run + "\xC3\xA9" + run}}));
        EXPECT_EQ(ArgsOf(Statements("N = \"" + run + "\xC3\xA9" + run + "\";\n")),
            StatementList({{"N", "=", run + "\xC3\xA9" + run}}));
        EXPECT_EQ(ArgsOf(Statements("N = \"q" + run + "\" \"" + run + "\";\n")), StatementList({{"N", "=", "q" + run + run}}));
        // Fields of every length up to past the 15 bytes a text is copied in place.
        EXPECT_EQ(ArgsOf(Statements("N = x," + run + "x,\"" + run + "\"," + run + "x;\n")),
            StatementList({{"N", "=", "x", run + "x", n == 0 ? " " : run, run + "x"}}));

        const std::vector<ST_STATEMENT> statements = Statements("A = 1; $" + run + "\r\n" + "B = 2; $" + run);
        ASSERT_EQ(ArgsOf(statements), StatementList({{"A", "=", "1"}, {"B", "=", "2"}}));
        EXPECT_EQ(statements[1].nLine, 2);

        // A 0 byte inside a comment is a bad byte, not the end of the comment.
        CEdsTokenizer::EN_READ nLast = CEdsTokenizer::EN_READ_MORE;
        Statements("A = 1; $" + run + std::string(1, '\0') + run + "\nB = 2;\n", &nLast);
        EXPECT_EQ(nLast, CEdsTokenizer::EN_READ_BAD_BYTE);
    }
}

TEST(EdsTokenizerTest, CallersArrayIsRefilledWhateverItHeld)
{
    // The arguments are made in the caller's array: what the caller did to it in
    // between (longer, changed, emptied) leaves nothing behind.
    const std::string text = "Param1 = 1, \"a long text that does not fit in place\", 3;\nEnum1 = 0;\n[Device]\n";
    CEdsTokenizer tokenizer;
    tokenizer.OpenMemory(text.data(), text.size());
    CStringArray args;
    for (int i = 0; i < 8; ++i)
        args.Add("left over by the caller, long enough to be on the heap");
    std::vector<std::vector<std::string>> read;
    for (int i = 0; i < 10; ++i) {
        const CEdsTokenizer::EN_READ nRead = tokenizer.GetArg(args, 1);
        std::vector<std::string> statement;
        for (const CString& a : args)
            statement.push_back(a.str());
        if (!statement.empty())
            read.push_back(statement);
        if (nRead != CEdsTokenizer::EN_READ_MORE)
            break;
        if (args.GetSize() > 2)
            args[2] = "changed by the caller";
        args.Add("added by the caller");
    }
    EXPECT_EQ(read, StatementList({{"Param", "1", "=", "1", "a long text that does not fit in place", "3"},
                        {"Enum", "1", "=", "0"},
                        {"Device"}}));
}

TEST(EdsTokenizerTest, FastListStopsAtTheNextHeader)
{
    const std::string text = "[File]\nA = 1;\n[Params]\nParam1 = 1;\n";
    CEdsTokenizer tokenizer;
    tokenizer.OpenMemory(text.data(), text.size());
    CStringArray args;
    EXPECT_EQ(tokenizer.GetArg(args, 1), CEdsTokenizer::EN_READ_MORE);
    EXPECT_EQ(tokenizer.GetArg(args, 0), CEdsTokenizer::EN_READ_MORE); // a statement, not a header
    EXPECT_EQ(tokenizer.GetArg(args, 0), CEdsTokenizer::EN_READ_LAST);
    ASSERT_EQ(args.GetSize(), 1);
    EXPECT_EQ(args[0], "Params");
}

TEST(EdsTokenizerTest, ClosingBracketInsideAnEntryIsSeen)
{
    const std::string text = "Key = a]b;\nOther = \"]\";\n";
    CEdsTokenizer tokenizer;
    tokenizer.OpenMemory(text.data(), text.size());
    CStringArray args;
    tokenizer.GetArg(args, 1);
    EXPECT_TRUE(tokenizer.ClosedSection());
    EXPECT_EQ(args.GetSize(), 3);
    tokenizer.GetArg(args, 1);
    EXPECT_FALSE(tokenizer.ClosedSection());
}

} // namespace
