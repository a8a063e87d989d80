// What the link-window tests share: a host window with the program's tree
// control (answering callback texts and images from a link window), a
// scratch folder for descriptions, the configuration and the device
// library, recording output and item database, scripted boxes, and device
// nodes built in code.
#pragma once

#include "common/AppCtrlTreeViewNode.h"
#include "common/BaseLnkConfig.h"
#include "common/LinkServices.h"

#include "vantor/AppParamGroup.h"
#include "vantor/AppParamListKey.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppResources.h"
#include "vantor/OutputInfoInterface.h"

#include "platform/MessageBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/TreeCtrl.h"

#include "tarvic/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Fills every new resources (their profile initialisers run in Init).
void SetResourcesFiller(std::function<void(CAppResources*)> fnFill);

class CRecordingOutput : public COutputInfoInterface
{
public:
    void WriteMessage(CString strText, int nLevel) override { m_messages.emplace_back(strText.GetString(), nLevel); }
    void WriteTrace(CString, int, int) override {}
    bool Has(const std::string& strText, int nLevel) const;
    std::vector<std::pair<std::string, int>> m_messages;
};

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
        return TRUE;
    }
    void GetDefaultEquipmentName(CString& s, int) override { s = "DEVICE_A"; }
    BOOL CheckEquipmentName(TAG_EQUIP_HANDLE, CString&) override { return TRUE; }
    BOOL CheckItemName(CString&) override { return TRUE; }
    WORD GetAppType(int, int, int) override { return 0; }
    BOOL GetTagNameRoot(TAG_EQUIP_HANDLE, const char*, CString&) override { return FALSE; }
    void RemoveAllItems() override {}

    std::vector<ST_BEGIN> m_begins;
    int m_nEnds = 0;
    std::vector<std::pair<TAG_EQUIP_HANDLE, std::string>> m_names;
};

// The program's tree control: callback texts and images come from the link
// window, as the program asks the plug-in for them; it records the 0x400
// notifications of server numbers.
class CHostTree : public CTreeCtrl
{
public:
    CBaseLnkConfig* m_pLink = nullptr;
    std::vector<std::pair<HTREEITEM, LPARAM>> m_servers;
    int m_nDispInfo = 0;
    int m_nFailures = 0; // requests the window could not answer
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// A window holding one tree control.
class CTreeHost
{
public:
    CTreeHost();
    ~CTreeHost();
    CHostTree& Tree() { return m_tree; }
    CDialog& Dialog() { return m_dialog; }
    // The texts of the tree as shown, one line per item, indented by depth.
    std::string Dump();
    // Saves the window under build/screenshots/plugin-link.
    void Shot(const char* pszName);

private:
    CDialog m_dialog;
    CHostTree m_tree;
};

class CLinkTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a description file (".xml" added) holding the body inside its
    // root, whose alias names the window's profile.
    void WriteDescription(const std::string& strName, const std::string& strBody, const char* pszAlias = "ROOT");
    // Binds the window to a tree of the host, loads the description and runs OnUserInit.
    void Open(CBaseLnkConfig* pLink, CTreeHost& host, BOOL bCallback, const std::string& strDescription);
    // Copies the installed description data/xml/<name>.xml into the scratch folder, where Open finds it by name.
    void CopyShipped(const char* pszName) const;
    // The SYS_CONST group of an installed description, read as its window reads it; the caller owns it.
    CAppParamGroup* ShippedConstants(const char* pszName) const;
    std::string Folder(const char* pszName) const { return m_tmp.Path().string() + "/" + pszName; }
    void WriteFile(const std::string& strPath, const std::string& strText) const { CTempDir::WriteText(strPath, strText); }

    CTempDir m_tmp;
    CRecordingOutput m_output;
    CRecordingTags m_tags;
    std::vector<std::string> m_boxes;
    MessageBoxHandler m_previousBox;
    CString m_strOldXmlPath;
    CString m_strOldSchemaPath;
};

// A device node: alias (profile), board number in [nMin, nMax], equipment type
// ("EQUIP_SERVER", "EQUIP_CLIENT" or none) and the extended values.
CAppParamGroup* MakeDevice(const char* pszKey, const char* pszAlias, UINT nNumber, const char* pszType,
                           UINT nMin = 1, UINT nMax = 32);
// The device values of MakeDevice, added to a group.
void AddDeviceValues(CAppParamGroup* pNode, UINT nNumber, const char* pszType, UINT nMin = 1, UINT nMax = 32);
// A constant entry of a profile: a value parameter whose name is the text.
CAppParamValue* AddEntry(CAppParamGroup* pProfile, const char* pszKey, const char* pszText);
CAppParamListKey* AddList(CAppParamGroup* pProfile, const char* pszKey, std::initializer_list<const char*> keys);
// The message fn throws, without the library's "Exception >" heading; "no exception" when it throws none.
std::string Thrown(const std::function<void()>& fn);
// The profile under the key, made when missing.
CAppParamGroup* ProfileOf(CAppResources* pResources, const char* pszKey);
