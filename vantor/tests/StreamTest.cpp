/*
 * Exercises the CAppToolsBin byte streams. Memory is tested for positioning, growth, short reads
 * and typed reads. File is tested for buffered reads and seeks, its open and close rules, and
 * keeping the old file when a writing File is destroyed by an exception. Failures are checked
 * through the CAppException text that ThrownMessage returns.
 */
#include "vantor/AppToolsBin.h"

#include "tarvic/TempDir.h"

#include <gtest/gtest.h>

#include <random>

namespace {
// The message of the CAppException that fn throws; "" when none.
template <class F>
std::string ThrownMessage(F fn)
{
    // Only CAppException is caught, so any other exception reaches the test.
    try {
        fn();
    } catch (const CAppException& e) {
        return e.GetMessageA().str();
    }
    return "";
}
}

TEST(StreamTest, MemorySeeksToItsEndButNotPast)
{
    CAppToolsBin::Memory m(16);
    const char data[] = "0123456789";
    m._Write(data, 10);
    m.Seek(2);
    m._Write("AB", 2);
    m.Seek(9);
    // Writing three bytes at 9 overwrites one and appends two, so the length goes from 10 to 12.
    m._Write("XYZ", 3); // grows past the end
    EXPECT_EQ(m.GetLength(), 12u);
    // Seeking to the length itself is allowed and sets Eof; one byte further is refused.
    m.Seek(m.GetLength());
    EXPECT_TRUE(m.Eof());
    EXPECT_EQ(ThrownMessage([&] { m.Seek(13); }), "Exception >Bad Position");
    m.Seek(8);
    char buf[16] = {};
    // A read past the end returns only what is there: 4 bytes from position 8 of 12.
    EXPECT_EQ(m._Read(buf, 10), 4u);
    EXPECT_STREQ(buf, "8XYZ");
    EXPECT_TRUE(m.Eof());
    m.Seek(0);
    EXPECT_EQ(m._Read(buf, 12), 12u);
    EXPECT_EQ(std::string(buf, 12), "01AB45678XYZ");
    m.RemoveAll();
    // After RemoveAll even a zero-byte read throws.
    EXPECT_EQ(ThrownMessage([&] { m._Read(buf, 0); }), "Exception >Bad pointer");
}

TEST(StreamTest, StringsAndTypedValues)
{
    CAppToolsBin::Memory m;
    // A CString is written with a closing zero: 5 bytes for Conn, then 4 for the id and 4 for
    // tail, 13 in all.
    m.Write(CString("Conn"));
    const std::uint32_t id = 0x12345678;
    m.Write(&id);
    m._Write("tail", 4); // no closing zero
    EXPECT_EQ(m.GetLength(), 13u);
    m.Seek(0);
    CString s;
    m.Read(s);
    EXPECT_EQ(s, "Conn");
    std::uint32_t back = 0;
    m.Read(&back);
    EXPECT_EQ(back, id);
    // A string read stops at a zero or at the end, so tail comes back whole.
    m.Read(s);
    EXPECT_EQ(s, "tail");
    EXPECT_EQ(m.GetChar(), 0);
    m.Seek(11);
    // From 11 only 2 bytes remain, too few for the 4-byte value.
    EXPECT_EQ(ThrownMessage([&] { m.Read(&back); }), "Exception >Bad file size");
    EXPECT_EQ(ThrownMessage([&] { m.Read(static_cast<std::uint32_t*>(nullptr)); }), "Exception >Bad pointer");
}

TEST(StreamTest, FileReadsBackExactlyAcrossBufferBoundaries)
{
    CTempDir dir;
    const CString path(dir.File("ExtendParamConf.01"));
    std::string bytes(10000, '\0');
    std::mt19937 rng(7);
    for (char& c : bytes)
        c = static_cast<char>(rng());
    {
        CAppToolsBin::File f;
        ASSERT_TRUE(f.Open(path, TRUE));
        f._Write(bytes.data(), static_cast<UINT>(bytes.size()));
        EXPECT_EQ(ThrownMessage([&] { f.Open(path, TRUE); }), "Exception >File already open");
        f.Close();
    }
    CAppToolsBin::File f;
    ASSERT_TRUE(f.Open(path, FALSE));
    EXPECT_EQ(f.GetLength(), 10000u);
    std::string back;
    char chunk[7];
    UINT n;
    // With 7-byte reads the 10,000 bytes end in a short read of 4 and then 0, which ends the loop.
    while ((n = f._Read(chunk, sizeof chunk)) > 0)
        back.append(chunk, n);
    EXPECT_EQ(back, bytes);
    EXPECT_TRUE(f.Eof());
    f.Seek(4094);
    EXPECT_EQ(f._Read(chunk, 5), 5u); // straddles the first buffer
    EXPECT_EQ(std::string(chunk, 5), bytes.substr(4094, 5));
    EXPECT_EQ(f.GetPosition(), 4099u);
    f.Seek(0);
    f._Read(chunk, 5);
    EXPECT_EQ(f.GetPosition(), 5u);
    EXPECT_EQ(ThrownMessage([&] { f.Open(path, FALSE); }), "Exception >File already open");
    f.Close();
    // A null buffer is refused as Bad pointer even on a closed file.
    EXPECT_EQ(ThrownMessage([&] { f._Read(chunk, 1); }), "Exception >File not open");
    EXPECT_EQ(ThrownMessage([&] { f._Read(nullptr, 1); }), "Exception >Bad pointer");
    EXPECT_FALSE(f.Open(CString(dir.File("missing.bin")), FALSE));
}

TEST(StreamTest, FailedSaveKeepsThePreviousFile)
{
    CTempDir dir;
    const CString path(dir.File("EipIOBin.01"));
    CTempDir::WriteText(path.str(), "previous");
    // The exception leaves the block while f is still open, so its destructor runs without Close.
    try {
        CAppToolsBin::File f;
        ASSERT_TRUE(f.Open(path, TRUE));
        f._Write("partial", 7);
        APP_THROW("Check Error");
    } catch (const CAppException&) {
    }
    EXPECT_EQ(CTempDir::ReadText(path.str()), "previous");
    {
        CAppToolsBin::File f;
        ASSERT_TRUE(f.Open(path, TRUE));
        f._Write("complete", 8);
    } // destroyed normally: saved
    EXPECT_EQ(CTempDir::ReadText(path.str()), "complete");
}
