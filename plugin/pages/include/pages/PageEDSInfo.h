// CPageEDSInfo: the "EDS File" page of a device's or module's sheet. It shows
// the identification part of the analysed EDS as a tree and opens a text copy
// of the EDS file for reading or printing. It changes nothing in the node.
#pragma once

#include "pages/HelpPage.h"

#include "platform/ui/ImageList.h"
#include "platform/ui/TreeCtrl.h"

class CAppParam;
class CAppParamGroup;
class CAppResources;

class CPageEDSInfo : public CHelpPage
{
public:
    static constexpr UINT IDD = 13606;
    static constexpr int IDC_TREE = 13605;
    static constexpr int IDC_VIEW_EDS = 11113;

    CPageEDSInfo(CAppParam* pParam, CAppResources* pResources);

    CAppParam* GetParam() const { return m_pParam; }
    CTreeCtrl& GetTree() { return m_tree; }

    // The keys shown: one of the table's, ignoring case, or one holding "TSPEC".
    static BOOL IsShownKey(const CString& strKey);
    // "<name> : <value>" for a value with text, else the name.
    CString GetNodeLabel(CAppParam* pParam);
    void OnViewEdsFile();

    CAppParamGroup* GetHelpProfile() override;
    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void FillTree(CAppParamGroup* pGroup, HTREEITEM hParent);

    CTreeCtrl m_tree;
    CAppParam* m_pParam;
    CAppResources* m_pResources;
    CImageList m_imageList;
};
