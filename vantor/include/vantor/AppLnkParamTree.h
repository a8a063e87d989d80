// CAppLnkParamTree ("Link Tree"): a group as a tree on one page (template
// 13606), hierarchical down to "SYS_MAX_LVL" levels or, with "SYS_FLAT_TREE"
// in the profile, flat with sort nodes. Node texts and icons are asked while
// the tree is drawn; a double click (or Space) opens the node's sheets and
// a selection shows its help.
#pragma once

#include "vantor/AppLnkSheet.h"
#include "vantor/AppParamGroup.h"

#include "platform/ui/ImageList.h"

class CAppCtrlTree;

class TARVIC_EXPORT CAppLnkParamTree : public CAppLnkSheet
{
    DECLARE_DYNCREATE(CAppLnkParamTree)

public:
    enum : UINT { IDD_PAGE = 13606, IDC_TREE = 13605 };

    CAppLnkParamTree();
    ~CAppLnkParamTree() override;

    void OnUserCreate() override;
    BOOL OnUserInit() override;
    void OnUserActive() override;
    BOOL OnUserExit() override;
    BOOL OnUserChange(UINT nID) override;
    CString OnUserToolTips(UINT nID) override;
    CString OnUserGetNodeName(HTREEITEM hItem) override;
    UINT OnUserGetNodeIcon(HTREEITEM hItem) override;
    // The filter entry of the next activation; empty stands for "SYS_FILTER_0".
    virtual void SetFilter(CString strName) { m_strFilter = strName; }

    CAppCtrlTree* GetTree() const { return m_pTree; }
    DWORD GetMaxLevel() const { return m_dwMaxLevel; }
    BOOL IsFlat() const { return m_bFlat; }
    CAppParamGroup* GetFlatGroup() { return &m_flatGroup; }

    DECLARE_REGISTER_CLASS()

protected:
    CAppCtrlTree* m_pTree = nullptr; // the view owns it
    CString m_strFilter;
    DWORD m_dwMaxLevel = 0;
    BOOL m_bFlat = FALSE;
    CAppParamGroup m_flatGroup; // owns the sort nodes of the flat layout
    CImageList m_imageList;     // the resources' icons as the tree shows them

private:
    // The node's parameter; "Bad pointer" for none.
    CAppParam* NodeParam(HTREEITEM hItem);
};
