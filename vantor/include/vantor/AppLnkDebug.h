// CAppLnkDebug ("Link Debug"): the read-only debug sheet of any parameter:
// its identity and members ("Debug List"), its subtree ("Debug Tree", groups
// only), the resources' tree ("Resources") and a page that appends proposals
// of a new name or help text to "Verify.txt" ("Verify").
#pragma once

#include "vantor/AppLnkSheet.h"
#include "vantor/AppRecord.h"

#include "platform/ui/ImageList.h"
#include "platform/ui/TreeCtrl.h"

class CAppCtrlList;
class CAppCtrlTree;

class TARVIC_EXPORT CAppLnkDebug : public CAppLnkSheet
{
    DECLARE_DYNCREATE(CAppLnkDebug)

public:
    enum : UINT {
        IDD_DEBUG_LIST = 13593, IDD_DEBUG_TREE = 13594, IDD_VERIFY = 13607,
        IDC_DEBUG_LIST = 13503, IDC_DEBUG_TREE = 13513,
        IDC_VERIFY_NAME = 13671, IDC_VERIFY_HELP = 13672, IDC_VERIFY_NOTE = 13673
    };

    // The members a parameter hands to a record, as rows of the list.
    class TARVIC_EXPORT ListRecord : public CAppRecord
    {
    public:
        explicit ListRecord(CAppLnkDebug* pLink);
        void Fill(CAppParam* pParam);

    protected:
        BOOL GetField() override;
        void Validate() override;
        void Serialize(void* pData, UINT nIndex) override;

    private:
        CAppLnkDebug* m_pLink;
        CAppCtrlList* m_pList = nullptr;
        int m_nDefaultImage = 0;
        int m_nCurrentRow = -1;
        UINT m_nCount = 0;
        CString m_strValue;
    };

    // A parameter's subtree, one item per parameter.
    class TARVIC_EXPORT TreeRecord : public CAppRecord
    {
    public:
        TreeRecord(CAppLnkDebug* pLink, CAppCtrlTree* pTree, HTREEITEM hParent);
        explicit TreeRecord(CAppLnkDebug* pLink);
        void Fill(CAppParam* pParam);

    protected:
        void Serialize(void* pData, UINT nIndex) override;

    private:
        CAppLnkDebug* m_pLink;
        HTREEITEM m_hParent;
        CAppCtrlTree* m_pTree = nullptr;
    };

    CAppLnkDebug();
    ~CAppLnkDebug() override;

    void OnUserCreate() override;
    BOOL OnUserInit() override;
    void OnUserActive() override;
    BOOL OnUserExit() override;
    BOOL OnUserChange(UINT nID) override;
    void InitRules() override {}
    UINT OnProperties(CAppParam* pParam, CAppSheet* pSheet) override;
    BOOL IsProperties(CAppParam* pParam) override { return pParam != nullptr; }

    void SetCtrlText(UINT nID, CString strText);
    CString GetCtrlText(UINT nID);

    UINT GetTreeView() const { return m_nTreeView; }
    // The block the verify page appends for these texts; empty when nothing changed.
    static CString VerifyBlock(CAppParam* pParam, const CString& strNewName, const CString& strNewHelp,
                               const CString& strNote);
    // The time stamp line before the first block of a process ("MM\DD @ HH:m").
    static CString TimeStampLine(int nMonth, int nDay, int nHour, int nMinute);
    // Lets the next block be the first of the process again (tests).
    static void ResetFirstBlock();

    // The pages' templates, registered on first use.
    static void RegisterTemplates();

    DECLARE_REGISTER_CLASS()

private:
    UINT ActiveView();
    CImageList m_imageList;
    UINT m_nListView = 0xFFFFFFFF;
    UINT m_nTreeView = 0xFFFFFFFF;
    UINT m_nResourcesView = 0xFFFFFFFF;
    UINT m_nVerifyView = 0xFFFFFFFF;
};
