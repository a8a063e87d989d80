// A shared object holding an item database that only records which slot was
// called, so a caller built separately can check the binary order.
#include "common/PluginInterface.h"

#include <vector>

namespace {

// Each override records the slot number that TagCaller's Slot calls use for that member, and
// ignores its arguments.
class CTagRecorder final : public CInterfaceTagConsole
{
public:
    // The record is kept in call order and grows until TagRecorderGet clears it.
    std::vector<int> m_calls;

    void ModuleBegin(TAG_EQUIP_HANDLE, int, int, int, int) override { m_calls.push_back(0); }
    void AddTopic(const char*, int, const char*, int, int) override { m_calls.push_back(1); }
    void ModuleEnd() override { m_calls.push_back(2); }
    int InsertItem(CTagItem*, const char*) override { m_calls.push_back(3); return 3; }
    void SetTagNameRoot(const char*, int) override { m_calls.push_back(4); }
    BOOL SetEquipmentName(TAG_EQUIP_HANDLE, CString&) override { m_calls.push_back(5); return TRUE; }
    BOOL GetEquipmentName(TAG_EQUIP_HANDLE, CString&) override { m_calls.push_back(6); return TRUE; }
    void GetDefaultEquipmentName(CString&, int) override { m_calls.push_back(7); }
    BOOL CheckEquipmentName(TAG_EQUIP_HANDLE, CString&) override { m_calls.push_back(8); return TRUE; }
    BOOL CheckItemName(CString&) override { m_calls.push_back(9); return TRUE; }
    WORD GetAppType(int, int, int) override { m_calls.push_back(10); return 10; }
    BOOL GetTagNameRoot(TAG_EQUIP_HANDLE, const char*, CString&) override { m_calls.push_back(11); return TRUE; }
    void RemoveAllItems() override { m_calls.push_back(12); }
};

// There is one recorder for the whole shared object, so its record is shared by every caller until
// the next TagRecorderGet.
CTagRecorder g_recorder;

} // namespace

extern "C" __attribute__((visibility("default"))) CInterfaceTagConsole* TagRecorderGet()
{
    // Clearing here makes each returned recorder start with an empty record.
    g_recorder.m_calls.clear();
    return &g_recorder;
}

extern "C" __attribute__((visibility("default"))) int TagRecorderCalls(int* pCalls, int nMax)
{
    int n = 0;
    for (int nCall : g_recorder.m_calls) {
        // Only the first nMax calls are copied, and the loop still walks past them. With nMax 32
        // and 40 recorded calls, 32 are copied and 32 is returned.
        if (n < nMax) pCalls[n++] = nCall;
    }
    // The returned count is the number of entries written, never more than nMax.
    return n;
}
