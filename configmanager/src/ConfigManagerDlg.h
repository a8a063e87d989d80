// The Configuration Manager dialog (template 2000): the configurations of the
// stored-data directory, the active one selected; New, Duplicate, Rename (a
// dialog or in place), Delete, Properties, Backup and Restore. Every way of
// closing makes the selected configuration the active one; IsChanged tells
// the caller whether it must reload.
#pragma once

#include "platform/ui/Dialog.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/ListCtrl.h"

#include <string>

class CConfigManagerDlg : public CDialog
{
public:
    explicit CConfigManagerDlg(CWnd* pParentWnd = nullptr);

    bool IsChanged() const { return m_bChanged; }

    // The commands, as the buttons, the menu and the keys run them.
    void OnNew();
    void OnDuplicate();
    void OnRename();
    void OnRenameInPlace();
    void OnDelete();
    void OnProperties();
    void OnBackup();
    void OnRestore();

    CListCtrl& GetList() { return m_listConfig; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnDestroy() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

private:
    void FillList(bool bFirst);
    void OnSelectionChanged();
    void UpdateButtons();
    void Apply();
    // The text of the last copy or rename failure (a full disk, a cut save), else the bad-name box.
    void ReportLastFailure();
    void ShowContextMenu();
    BOOL OnEndLabelEdit(NMLVDISPINFO* pInfo);
    // The row whose text equals strName (exactly, or ignoring case); -1 when none.
    int FindRow(const std::string& strName, bool bIgnoreCase) const;
    void SelectRow(int nRow);
    bool RowExists(const std::string& strName) const { return FindRow(strName, true) >= 0; }
    std::string SelectedName() const;
    std::string FolderOf(const std::string& strName) const { return m_strRoot + strName; }
    bool IsEnabled(int nID) const;

    CListCtrl m_listConfig;
    CImageList m_imageList;
    CString m_strActiveName;  // 2009: the selected configuration
    CString m_strConfigPath;  // 2011: its folder
    int m_nSelected = -1;
    bool m_bChanged = false;
    std::string m_strActiveAtFill; // the active name read when the list was last filled
    std::string m_strRoot;         // stored-data directory + "/Config/"
    bool m_bApplied = false;       // applied at destruction already
};
