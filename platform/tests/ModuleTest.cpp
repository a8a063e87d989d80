#include "platform/Module.h"
#include "platform/Variant.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

TEST(ModuleTest, LoadsByFullPathOnly)
{
    EXPECT_EQ(LoadLibrary("libtarvicplatform.so"), nullptr);
    EXPECT_NE(GetModuleLoadError().Find("absolute"), -1);
    EXPECT_EQ(LoadLibrary(nullptr), nullptr);
    EXPECT_EQ(LoadLibrary("/nonexistent/libnothing.so"), nullptr);

    // The platform library itself, found through one of its own addresses.
    HINSTANCE hInstance = AfxGetModuleInstance(reinterpret_cast<const void*>(&SysAllocString));
    CString strPath = GetModuleFileName(hInstance);
    ASSERT_EQ(strPath.GetAt(0), '/');
    EXPECT_NE(strPath.Find("libtarvicplatform"), -1);
    EXPECT_EQ(GetModuleFolder(hInstance) + strPath.Mid(strPath.ReverseFind('/') + 1), strPath);

    HMODULE h = LoadLibrary(strPath);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(h, "SysAllocString")), reinterpret_cast<void*>(&SysAllocString));
    EXPECT_EQ(GetProcAddress(h, "NoSuchEntry"), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "SysAllocString"), nullptr);
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST(ModuleTest, ExtensionRecordTakesTheFirstInstance)
{
    AFX_EXTENSION_MODULE state;
    EXPECT_FALSE(AfxInitExtensionModule(state, nullptr));
    HINSTANCE h = AfxGetThisInstance();
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(AfxInitExtensionModule(state, h));
    EXPECT_TRUE(state.bInitialized);
    EXPECT_EQ(state.hModule, h);
}

TEST(ModuleTest, TheProgramsOwnFileIsAbsoluteHoweverItWasStarted)
{
    // ctest starts this program by a relative path; the loader keeps that name.
    HINSTANCE hInstance = AfxGetThisInstance();
    ASSERT_NE(hInstance, nullptr);
    char szExe[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", szExe, sizeof szExe - 1), 0);
    EXPECT_EQ(GetModuleFileName(hInstance).str(), std::string(szExe));
}
