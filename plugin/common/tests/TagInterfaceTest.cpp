// The item database interface across two shared objects: slots by position.
#include "common/PluginInterface.h"
#include "platform/Module.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

static_assert(std::is_polymorphic_v<CInterfaceTagConsole>);
// A virtual destructor would add entries to the table and move the positions the raw-slot caller
// uses.
static_assert(!std::has_virtual_destructor_v<CInterfaceTagConsole>);
// The object holds only its table pointer, which is the word Slot reads at offset 0.
static_assert(sizeof(CInterfaceTagConsole) == sizeof(void*), "only the table pointer, no data");

struct ST_LOADED
{
    // The destructor frees the caller before the recorder, the reverse of load order. It also runs
    // when an ASSERT leaves the test early.
    HMODULE hRecorder = nullptr;
    HMODULE hCaller = nullptr;
    ~ST_LOADED()
    {
        if (hCaller) FreeLibrary(hCaller);
        if (hRecorder) FreeLibrary(hRecorder);
    }
};

TEST(TagInterface, RecordFieldOffsets)
{
    // The total of 78 bytes and the offsets 45 and 77 show a layout with no padding. m_szName
    // spans 33 bytes, from 12 to 44, and m_szAddress spans 15, from 45 to 59.
    EXPECT_EQ(sizeof(CTagItem), 78u);
    EXPECT_EQ(offsetof(CTagItem, m_dwOffset), 0u);
    EXPECT_EQ(offsetof(CTagItem, m_dwNbIfArray), 4u);
    EXPECT_EQ(offsetof(CTagItem, m_enCategory), 8u);
    EXPECT_EQ(offsetof(CTagItem, m_szName), 12u);
    EXPECT_EQ(offsetof(CTagItem, m_szAddress), 45u);
    EXPECT_EQ(offsetof(CTagItem, m_nIOType), 60u);
    EXPECT_EQ(offsetof(CTagItem, m_nEditState), 64u);
    EXPECT_EQ(offsetof(CTagItem, m_nTagType), 68u);
    EXPECT_EQ(offsetof(CTagItem, m_nReserved), 72u);
    EXPECT_EQ(offsetof(CTagItem, m_byIsReadOnly), 76u);
    EXPECT_EQ(offsetof(CTagItem, m_byOriginalType), 77u);
}

TEST(TagInterface, ThirteenSlotsInOrderAcrossSharedObjects)
{
    ST_LOADED loaded;
    loaded.hRecorder = LoadLibrary(TAG_RECORDER_PATH);
    ASSERT_NE(loaded.hRecorder, nullptr) << "cannot load " << TAG_RECORDER_PATH << ": " << GetModuleLoadError();
    loaded.hCaller = LoadLibrary(TAG_CALLER_PATH);
    ASSERT_NE(loaded.hCaller, nullptr) << "cannot load " << TAG_CALLER_PATH << ": " << GetModuleLoadError();

    using PFN_GET = CInterfaceTagConsole* (*)();
    using PFN_CALLS = int (*)(int*, int);
    using PFN_CALL = void (*)(CInterfaceTagConsole*);
    auto pfnGet = reinterpret_cast<PFN_GET>(GetProcAddress(loaded.hRecorder, "TagRecorderGet"));
    auto pfnCalls = reinterpret_cast<PFN_CALLS>(GetProcAddress(loaded.hRecorder, "TagRecorderCalls"));
    auto pfnBySlot = reinterpret_cast<PFN_CALL>(GetProcAddress(loaded.hCaller, "TagCallerCallAll"));
    auto pfnByName = reinterpret_cast<PFN_CALL>(GetProcAddress(loaded.hCaller, "TagCallerCallByName"));
    // All four exports are looked up by name, and none may be missing before any is called.
    ASSERT_TRUE(pfnGet && pfnCalls && pfnBySlot && pfnByName) << "an export of the test objects is missing";

    // Runs the raw-slot path, then the by-name path. Each pass starts with TagRecorderGet, which
    // clears the record, so a pass counts only its own calls.
    for (PFN_CALL pfn : {pfnBySlot, pfnByName}) {
        pfn(pfnGet());
        int calls[32] = {};
        // The 32-entry buffer leaves room beyond 13, so an extra call would raise the count rather
        // than be cut off. Each position i must then hold slot i.
        ASSERT_EQ(pfnCalls(calls, 32), 13);
        for (int i = 0; i < 13; ++i) EXPECT_EQ(calls[i], i) << "slot " << i;
    }
}

} // namespace
