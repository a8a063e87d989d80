// The link window: binds one parameter (or a group) to the controls of one or
// more views (a page, a dialog, the parent of a list or tree), moves values
// between them through exchange objects, and runs the rules of the
// parameter's profile. Controls call OnChange; the hosting page or dialog
// drives OnInit, OnActive, OnExit and OnCancel. A derived link fills the
// OnUser* hooks.
#pragma once

#include "vantor/AppDynamic.h"
#include "vantor/AppException.h"
#include "vantor/AppTools.h"
#include "vantor/AppToolsLnk.h"

#include "platform/Object.h"
#include "platform/ui/Wnd.h"

class CAppCtrlList;
class CAppCtrlTree;
class CAppCtrlStatic;
class CAppDialog;
class CAppParam;
class CAppParamGroup;
class CAppResources;
class CAppRuleCheckParam;
class CAppRuleFilter;
class CAppRuleInitParam;
class CAppRuleMultiColumns;
class CAppSheet;

// Message numbers of the link machinery, registered by name when the library loads.
TARVIC_EXPORT extern const UINT wmReadOnly;
TARVIC_EXPORT extern const UINT wmCtrlBeginActivate;
TARVIC_EXPORT extern const UINT wmCtrlEndActivate;
TARVIC_EXPORT extern const UINT wmOnError;

class TARVIC_EXPORT CAppLnkWnd : public CObject
{
    DECLARE_DYNCREATE(CAppLnkWnd)

public:
    // What a list or tree control reports before it calls OnChange.
    enum EN_OPERATION_TYPE {
        EN_OPERATION_PROPERTIES = 0, // properties of the current row or item
        EN_OPERATION_SELECT = 1,     // the selection moved
        EN_OPERATION_BEGIN_EDIT = 2, // in-place editing of a cell is to begin
        EN_OPERATION_END_EDIT = 3    // an in-place editor ended with a value
    };
    // Bits of the flag word.
    enum : UINT { EN_FLAG_READONLY = 0x1, EN_FLAG_ACTIVATE = 0x2 };
    // Parameter flags the links test.
    enum : UINT {
        EN_PARAM_HIDDEN = 0x1, EN_PARAM_READONLY = 0x2, EN_PARAM_EXPERT = 0x8, EN_PARAM_MASKED = 0x4000
    };
    // Dialog ids of the description and name texts of the library's pages.
    enum : UINT { IDC_HELP_STATIC = 13515, IDC_NAME_STATIC = 13516 };
    // Property sheet results.
    enum : UINT { EN_RESULT_OK = 1, EN_RESULT_CANCEL = 2, EN_RESULT_PREVIOUS = 500, EN_RESULT_NEXT = 501 };

    CAppLnkWnd();
    ~CAppLnkWnd() override;

    // --- hooks of a derived link ---
    virtual void OnUserCreate() {}
    virtual BOOL OnUserInit();
    virtual void OnUserActive();
    virtual BOOL OnUserExit() { return TRUE; }
    virtual BOOL OnUserChange(UINT nID);
    virtual void EndDialog(int /*nResult*/) {}
    virtual void OnUserBeginMove(UINT /*nID*/) {}
    virtual void OnUserEndMove(UINT /*nID*/) {}
    virtual void OnUserDelete(UINT /*nID*/) {}
    virtual CString OnUserToolTips(UINT /*nID*/) { return CString(); }
    virtual CString OnUserGetNodeName(HTREEITEM /*hItem*/) { return CString(); }
    virtual UINT OnUserGetNodeIcon(HTREEITEM /*hItem*/) { return 0; }
    virtual void EnableHelp(BOOL /*bEnable*/) {}
    virtual void SetUserParam(CAppParam* pParam);
    virtual CAppParam* GetUserParam() { return m_pUserParam; }
    virtual void SetResources(CAppResources* pResources);
    virtual BOOL GetCustomInPlaceParam(CAppParam*& /*pParam*/, int /*nRow*/, int /*nColumn*/, BOOL /*bBegin*/)
    {
        return FALSE;
    }
    virtual void OnCancel() {}
    virtual void InitRules();
    virtual UINT OnProperties(CAppParam* pParam, CAppSheet* pSheet);
    virtual BOOL IsProperties(CAppParam* pParam);
    virtual BOOL CanShowParam(CAppParam* pParam, CAppRuleFilter* pFilter);
    virtual void OnUserError(UINT /*nID*/, BOOL /*bError*/) {}
    virtual void NextCtrl() {}
    virtual void PrevCtrl() {}
    virtual void OnUserTimer() {}
    virtual CAppToolsLnk::View* GetActiveView();
    virtual UINT AddView(UINT nIDTemplate, CString strName);
    virtual void SetLinkIndex(UINT nIndex) { m_nLinkIndex = nIndex; }
    virtual UINT GetLinkIndex() { return m_nLinkIndex; }

    // --- set-up ---
    void SetProfile(CAppParamGroup* pProfile);
    CAppParamGroup* GetProfile() const { return m_pProfile; }
    CAppResources* GetResources() const { return m_pResources; }
    CAppSheet* GetSheet() const { return m_pOwnSheet.Get(); }
    BOOL IsFlagsEnable(UINT nMask) const { return m_flags.IsFlagsEnable(nMask); }
    void ModifyFlags(UINT nRemove, UINT nAdd) { m_flags.ModifyFlags(nRemove, nAdd); }
    UINT GetViewCount() const { return static_cast<UINT>(m_views.GetSize()); }

    // --- controls of the active view ---
    template <class T>
    T* AddCtrl(UINT nID, T* pCtrl)
    {
        if (pCtrl == nullptr)
            throw CAppException("AppLnkWnd", __LINE__, "Bad pointer");
        pCtrl->SetLink(this);
        return static_cast<T*>(CastCtrl<T>(_AddCtrl(nID, pCtrl)));
    }
    template <class T>
    void GetCtrl(UINT nID, T*& pCtrl)
    {
        pCtrl = nullptr;
        CWnd* pWnd = ActiveDlgItem(nID);
        if (pWnd == nullptr)
            throw CAppException("AppLnkWnd", __LINE__, "Bad pointer");
        auto* pObject = dynamic_cast<CObject*>(pWnd);
        if (pObject == nullptr || CAppDynamic::GetPtrClass(T::GetThisClass(), pObject) == nullptr ||
            dynamic_cast<T*>(pWnd) == nullptr)
            throw CAppException("AppLnkWnd", __LINE__,
                                "GetCtrl Given ptr not corresponding with Ctrl or not add with AddCtrl");
        pCtrl = dynamic_cast<T*>(pWnd);
    }
    template <class T>
    void GetParam(T*& pParam)
    {
        CAppParam* pUser = GetUserParam();
        pParam = pUser != nullptr ? dynamic_cast<T*>(pUser) : nullptr;
        if (pParam == nullptr)
            throw CAppException("AppLnkWnd", __LINE__, "Bad pointer");
    }
    void ShowWindow(UINT nID, int nCmdShow);
    void SetWindowTextA(UINT nID, CString strText);
    void SetWindowText(UINT nID, CString strText) { SetWindowTextA(nID, strText); }
    // Sends wmReadOnly to the control; "Bad pointer" for none.
    static void SetReadOnly(CWnd* pCtrl, BOOL bReadOnly);
    void DisableAllCtrl(BOOL bReadOnly);

    // --- exchange ---
    // Binds the exchange object to the parameter (or its member at the key)
    // and registers it with the active view, which owns it from then on.
    void AddRule(CAppToolsLnk::RuleExchData* pExch, CAppParam* pParam, CString strKey);

    // --- cycle ---
    BOOL OnInit();
    void OnActive();
    BOOL OnExit();
    void RefreshParams();
    BOOL OnChange(UINT nID);

    // --- rules, properties, description, help ---
    BOOL IsEditable(CAppParam* pParam);
    void SetDescription(CAppParam* pParam);
    void SetHelpValue(CString strText);
    void SetNameValue(CString strText);
    BOOL OnClickHelp(BOOL bRun);
    void RunChm(CString strName, DWORD dwContext);
    CAppRuleCheckParam* GetCheckRule() const { return m_pCheckRule.Get(); }
    CAppRuleInitParam* GetInitRule() const { return m_pInitRule.Get(); }

    DECLARE_REGISTER_CLASS()

    // --- parameter lists ---
    void AddColumn(CAppCtrlList* pList, CAppRuleMultiColumns* pRule);
    void AddItem(CAppCtrlList* pList, CAppParam* pParam, CAppRuleMultiColumns* pRule, int nPos);
    void SetValue(CAppCtrlList* pList, CAppParamGroup* pGroup, CAppRuleMultiColumns* pRule, CString strFilter);
    CAppParam* GetParam(CAppCtrlList* pList, int nRow);
    BOOL OnListChange(UINT nID, CAppRuleMultiColumns* pRule);
    void OnListProperties(UINT nID);
    BOOL BeginEditInPlace(CAppCtrlList* pList, CAppRuleMultiColumns* pRule, CAppParam*& pParam);
    BOOL EndEditInPlace(CAppCtrlList* pList, CAppRuleMultiColumns* pRule);

    // --- parameter trees ---
    // The group with its shown members, member groups as sub-trees, down to
    // the tree's maximum level.
    void SetValue(CAppCtrlTree* pTree, CAppParamGroup* pGroup, CString strFilter);
    void ShowGroupInTree(CAppCtrlTree* pTree, CAppParamGroup* pGroup, HTREEITEM hParent, CAppRuleFilter* pFilter,
                         DWORD dwLevel);
    // The member groups placed under the groups their references name, with
    // sort nodes kept in the flat group.
    void SetValue(CAppCtrlTree* pTree, CAppParamGroup* pGroup, CAppParamGroup* pFlat, CString strFilter,
                  CString strSort);
    // The node of one referencing group (placing what it refers to first); null when it cannot be placed.
    HTREEITEM AddItemFlat(CAppCtrlTree* pTree, CAppParamGroup* pGroup, CAppParamGroup* pFlat, CAppRuleFilter* pFilter,
                          CAppRuleFilter* pSort);
    // The node's parameter; null for no node or a node that holds none.
    CAppParam* GetParam(CAppCtrlTree* pTree, HTREEITEM hItem);
    // The property sheets of the tree's nodes, from the current one, walked with Previous and Next.
    void OnTreeProperties(UINT nID);

protected:
    friend class CAppDialog;
    void _AddView(CWnd* pWnd);
    CWnd* _AddCtrl(UINT nID, CWnd* pCtrl);
    virtual int GetInPlaceColumn() { return 1; }
    virtual void DefaultNameColumn(CStringArray& arrTitles);
    virtual void DefaultValueColumn(CStringArray& arrCells, CAppParam* pParam);
    virtual UINT GetActiveIndex() { return 0; }

    CAppTools::Flags m_flags;

private:
    template <class T>
    static CWnd* CastCtrl(CWnd* p)
    {
        return p;
    }
    CWnd* ActiveDlgItem(UINT nID);
    void BindStatic(CAppCtrlStatic& ctrl, UINT nID);

    CAppAutoPtr<CAppRuleCheckParam> m_pCheckRule;
    CAppAutoPtr<CAppRuleInitParam> m_pInitRule;
    CAppPtrInArray<CAppToolsLnk::View> m_views{TRUE};
    CAppParamGroup* m_pProfile = nullptr;
    CAppResources* m_pResources = nullptr;
    CAppParam* m_pUserParam = nullptr;
    CAppAutoPtr<CAppSheet> m_pOwnSheet;
    CAppAutoPtr<CAppCtrlStatic> m_pHelpStatic;
    CAppAutoPtr<CAppCtrlStatic> m_pNameStatic;
    UINT m_nLinkIndex = 0;
};
