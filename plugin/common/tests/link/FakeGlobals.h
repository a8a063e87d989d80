// The plug-in's global state as the framework's tests give it: the three
// windows, the channel, modes, folders, the command flag, a recording item
// database and recording output.
#pragma once

#include "common/BaseLnkConfig.h"
#include "common/LinkServices.h"

#include <string>
#include <vector>

struct ST_FAKE_GLOBALS
{
    UINT nCard = 1;
    UINT nChannel = 0;
    BOOL bExpert = FALSE;
    BOOL bSupport = FALSE;
    UINT nHostStyle = 0;
    CString strConfigPath;
    CString strEdsLibraryPath;
    BOOL bModified = FALSE;
    UINT nExecute = 1;
    UINT nCurrentCommand = 20005;
    int nNextKestrane = -1;
    BOOL bCanInsert = TRUE;
    int nDisplayOptionsSet = 0;
    CInterfaceTagConsole* pTags = nullptr;
    // Output: text and level; the debug log's support traces.
    std::vector<std::pair<std::string, int>> messages;
    std::vector<std::string> supportTraces;
};

ST_FAKE_GLOBALS& Fake();
// Back to the defaults; frees the extended tree and the display options.
void ResetFakeGlobals();
CAppParamGroup* FakeDisplayOptions();

// A recording item database.
class CRecordingTags : public CInterfaceTagConsole
{
public:
    struct ST_BEGIN
    {
        TAG_EQUIP_HANDLE hEquip;
        int nEquip;
        int nCopyFrom;
        int bActif;
        int nImage;
    };
    void ModuleBegin(TAG_EQUIP_HANDLE h, int n, int c, int a, int i) override { m_begins.push_back({h, n, c, a, i}); }
    void AddTopic(const char*, int, const char*, int, int) override {}
    void ModuleEnd() override { ++m_nEnds; }
    int InsertItem(CTagItem*, const char*) override { return 0; }
    void SetTagNameRoot(const char*, int) override {}
    BOOL SetEquipmentName(TAG_EQUIP_HANDLE h, CString& s) override
    {
        m_names.emplace_back(h, s.GetString());
        return TRUE;
    }
    BOOL GetEquipmentName(TAG_EQUIP_HANDLE, CString& s) override
    {
        s = "FROM_DATABASE";
        ++m_nGetName;
        return TRUE;
    }
    void GetDefaultEquipmentName(CString& s, int) override
    {
        s = "DEVICE_A";
        ++m_nDefaultName;
    }
    BOOL CheckEquipmentName(TAG_EQUIP_HANDLE, CString&) override { return m_bNameOk; }
    BOOL CheckItemName(CString&) override { return TRUE; }
    WORD GetAppType(int, int, int) override { return 0; }
    BOOL GetTagNameRoot(TAG_EQUIP_HANDLE, const char*, CString&) override { return FALSE; }
    void RemoveAllItems() override {}

    std::vector<ST_BEGIN> m_begins;
    int m_nEnds = 0;
    std::vector<std::pair<TAG_EQUIP_HANDLE, std::string>> m_names;
    int m_nGetName = 0;
    int m_nDefaultName = 0;
    BOOL m_bNameOk = TRUE;
};
