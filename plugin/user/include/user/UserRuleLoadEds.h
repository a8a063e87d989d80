// The device library window's rules: its load/save rule (the catalogue, the
// library's one load per process, the full analysis of one EDS into a node and
// the update of the library from the open configuration), its node filter,
// its sort-and-fold rule and the label of an EDS node; and the display filter
// that the program's combo box offers above the library tree.
#pragma once

#include "common/BaseRules.h"

#include "vantor/AppRuleInterface.h"

#include "platform/String.h"

#include <functional>

class CAppParam;
class CAppParamGroup;
class CComboBox;
struct XML_ELEMENT;

class CUserRuleLoadEds : public CBaseRuleLoadSave
{
    DECLARE_DYNCREATE(CUserRuleLoadEds)
public:
    CUserRuleLoadEds();
    ~CUserRuleLoadEds() override;

    // The window's slots: the full analysis of a library file (a new node the
    // caller owns), the catalogue's save, and the load at the first activation.
    CAppParamGroup* LoadFile(CString strFile, BOOL bFlag) override;
    BOOL Save() override;
    void Refresh() override { LoadDeviceLibrary(); }

    // Analyses the library file into the node (a new one, from ETHERNETIP_EDS,
    // when null); null on failure, never a half-built node of its own.
    CAppParamGroup* LoadEds(const CString& strFile, CAppParamGroup* pNode);
    void LoadDeviceLibrary();
    void UpdateLibraryFromConfiguration();
    void CheckGenericEdsFiles();

    // The catalogue: entries follow the library nodes; written at Save only.
    void AddNodeToCatalog(CAppParamGroup* pNode);
    void RemoveNodeFromCatalog(CAppParam* pNode);
    void RemoveFileFromCatalog(const CString& strFile);

    DECLARE_REGISTER_CLASS()

private:
    CAppParamGroup* GetRoot() const;
    CAppParamGroup* AddLibraryEntry(CAppParamGroup* pTemplate, XML_ELEMENT* pEntry);

    BOOL m_bFirstActivation = TRUE;
};

// The one load/save rule of the library; null before the window made it.
CUserRuleLoadEds* GetLoadEdsRule();

// A node filter that shows every node the window's flag tests let through.
class CUserRuleInsertNode : public CAppRuleFilter
{
    DECLARE_DYNCREATE(CUserRuleInsertNode)
public:
    CAppParam* Find(CAppParam* pParam, UINT nIndex) override;
    DECLARE_REGISTER_CLASS()
};

// Sorts the library tree and folds its vendor and device-type folders.
class CUserRuleExpandLibrary : public CBaseRuleSortExpandTree
{
    DECLARE_DYNCREATE(CUserRuleExpandLibrary)
public:
    void SortExpand() override;
    DECLARE_REGISTER_CLASS()
};

// The label of an EDS node of the library.
class CUserRuleEDSNodeName : public CAppRuleValue
{
    DECLARE_DYNCREATE(CUserRuleEDSNodeName)
public:
    CString GetValue(CAppParam* pParam) override;
    DECLARE_REGISTER_CLASS()
};

// The display filter of the library tree (exported for the program's combo
// box): its set-up from "option.ini", and a change of choice.
void ShowLibraryFilterCombo(CComboBox* pCombo);
void OnLibraryFilterChanged(CComboBox* pCombo);

// The three insertion options of an import (STORE_INSERT, DISPLAY_ASK_INSERT,
// DISPLAY_NOT_INSERTED) between "option.ini" and the display options.
void LoadInsertOptions();
void SaveInsertOptions();

// Registers the library's rule classes (once; TRUE when all were).
BOOL RegisterLibraryRuleClasses();

// The entry's label as the display options ask for it (catalogue number or name).
void GetCatalogEntryDisplayName(CString& strLabel, XML_ELEMENT* pEntry);

// The wait window of a long library load, until the device pages bring it:
// shown with a title and a text, given a line per library entry, hidden.
struct ST_LIBRARY_WAIT
{
    std::function<void(const CString& strTitle, const CString& strText)> show;
    std::function<void(const CString& strText)> step;
    std::function<void()> hide;
};
// Returns the handlers installed before.
ST_LIBRARY_WAIT SetLibraryWait(ST_LIBRARY_WAIT wait);
