// The shared library as its callers see it: two C entry points and nothing else of its code.
#include "dravo/Dravo.h"

#include "ChannelFixture.h"
#include "tarvic/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>

namespace {

// Loads the built library itself. Only the two C entry points may resolve, while the mangled names
// of AuBfFileOpen and Crc32 must not.
TEST(DravoLibrary, ExportsOnlyItsEntryPoints)
{
    void* pLibrary = dlopen(DRAVO_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(pLibrary, nullptr) << dlerror();
    EXPECT_NE(dlsym(pLibrary, "EIP_CreateConfFile"), nullptr);
    EXPECT_NE(dlsym(pLibrary, "ReadHeaderFromConfFile"), nullptr);
    EXPECT_EQ(dlsym(pLibrary, "_Z12AuBfFileOpenPKcP11AUBF_HANDLEPj"), nullptr);
    EXPECT_EQ(dlsym(pLibrary, "_Z5Crc32PKhm"), nullptr);
    dlclose(pLibrary);
}

// The folder is given without a trailing slash and the name with a leading one, the reverse of
// BuilderTest::Build. The image still lands at the folder's Dravo.BIN.
TEST(DravoLibrary, BuildsAndReadsBack)
{
    CTempDir dir;
    ::setenv("TARVIC_REGISTRY", dir.File("registry.ini").c_str(), 1);  // no settings: no overrides
    CChannelFixture fixture;
    fixture.AddRemoteDevice(4, {10, 1, 2, 3}, {0x20, 0x02, 0x24, 0x01});
    fixture.AddConnection(4, 1, {0x20, 0x04, 0x24, 0x65}, {}, "X", {}, 2, 0, 2, 0);
    ASSERT_TRUE(fixture.Write(dir.Path().string()));
    DWORD dwError = 99;
    ASSERT_TRUE(EIP_CreateConfFile(dir.Path().string().c_str(), "/Dravo.BIN", &dwError, 1, 0));
    EXPECT_EQ(dwError, 0u);
    DWORD dwCrc = 0;
    WORD wVersion = 0;
    ReadHeaderFromConfFile(dir.File("Dravo.BIN").c_str(), &dwCrc, &wVersion);
    EXPECT_EQ(wVersion, 0x0101);
    auto image = CTempDir::Read(dir.File("Dravo.BIN"));
    ASSERT_GE(image.size(), 12u);
    // The CRC the reader returns must equal the one stored at offset 8.
    EXPECT_EQ(dwCrc, GetLeDWord(image.data() + 8));
}

}  // namespace
