// The part of the link window that the library's controls and dialog hosts
// talk to: the flag word, the change report by control id and the virtual
// hooks a link kind overrides. Controls call the link; the link decides.
#pragma once

#include "vantor/AppTools.h"

#include "platform/Object.h"
#include "platform/ui/Wnd.h"

#include <vector>

class CAppParam;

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

    CAppLnkWnd() = default;
    ~CAppLnkWnd() override = default;

    // A control's report of a user change: 1 while values move into the
    // controls; else OnUserChange; an exception gives 0 (a refusal).
    int OnChange(UINT nCtrlId);
    virtual int OnUserChange(UINT nCtrlId);

    BOOL IsFlagsEnable(UINT nMask) const { return m_flags.IsFlagsEnable(nMask); }
    void ModifyFlags(UINT nRemove, UINT nAdd) { m_flags.ModifyFlags(nRemove, nAdd); }

    // Moves values into the controls: the activation flag is set, the
    // controls are told before and after; an exception ends the hosting
    // dialog with 2.
    void OnActive();
    BOOL OnExit();

    virtual BOOL OnUserInit() { return TRUE; }
    virtual void OnUserActive() {}
    virtual BOOL OnUserExit() { return TRUE; }
    virtual void OnUserTimer() {}
    virtual void OnUserError(UINT /*nCtrlId*/, BOOL /*bError*/) {}
    virtual void OnUserBeginMove(UINT /*nCtrlId*/) {}
    virtual CString OnUserGetNodeName(HTREEITEM /*hItem*/) { return CString(); }
    virtual UINT OnUserGetNodeIcon(HTREEITEM /*hItem*/) { return 0; }
    virtual CString OnUserToolTips(UINT /*nCtrlId*/) { return CString(); }
    virtual void NextCtrl() {}
    virtual void PrevCtrl() {}

    // "Bad pointer" for a null window.
    static void SetReadOnly(CWnd* pWnd, BOOL bReadOnly);

    // The window that carries the controls (a dialog or a page) and the
    // control windows that activation brackets.
    void SetCtrlParent(CWnd* pParent) { m_pCtrlParent = pParent; }
    CWnd* GetCtrlParent() const { return m_pCtrlParent; }
    void AddCtrlWindow(CWnd* pWnd);
    void RemoveCtrlWindows() { m_ctrlWindows.clear(); }

protected:
    // Moves the parameter values into the controls; the link kinds' exchange.
    virtual void ParamToCtrl() {}
    CAppTools::Flags m_flags;

private:
    CWnd* m_pCtrlParent = nullptr;
    std::vector<CWnd*> m_ctrlWindows;
};
