// The address entry control: a window of its own holding one small edit per
// part (1 to 10 parts, decimal or hexadecimal, a separator drawn between
// them); its value is one byte per part. Dialogs place it under the
// library's window class ("MaskAddr16", "MaskAddr16FR" in the French
// edition); a CAppCtrlList creates it as the in-place editor of a cell.
#pragma once

#include "vantor/AppCtrlRuntime.h"
#include "vantor/AppDynamic.h"
#include "vantor/AppLnkWnd.h"

#include "platform/Collections.h"
#include "platform/ui/Controls.h"

class CAppCtrlList;
class CAppMaskAddrCtl;
class CAppResources;

// The record of the address messages.
struct tagMASK_ADDR
{
    BYTE nValues[12];
    DWORD nInvalidPart; // 1-based index of the first invalid part; 0 when all are valid
};

// Text past the last part of an address control, which the control shows in
// its last part but has no part for: the digits typed after a separator at
// the end of the filled last part, or the parts of a pasted address beyond
// the last. The plug-in's address control keeps one too.
class TARVIC_EXPORT CMaskAddrExtraPart
{
public:
    void Clear() { m_enKind = EN_NONE; }
    // A separator typed at the end of the filled last part: what is typed after it is a part too many.
    void SeparatorTyped(const CString& strLast);
    // A pasted address had more parts than the control from the part it went into.
    void Pasted(const CString& strLast);
    // The last part's text was changed by the user.
    void LastPartChanged(const CString& strLast);
    bool Exists(const CString& strLast) const;

    // The parts of a pasted text when it holds the separator (blanks round each part dropped); empty when it
    // holds none, so it is pasted as plain text.
    static CStringArray SplitPasted(const CString& strText, char cSeparator);
    // Each part no longer than a part edit takes and made of the digits its keys let through.
    static bool PiecesFit(const CStringArray& pieces, UINT nCharsPerPart, BOOL bHexa);

private:
    enum EN_KIND { EN_NONE, EN_TYPED, EN_PASTED };
    EN_KIND m_enKind = EN_NONE;
    CString m_strLast; // typed: the last part when the separator came; pasted: the last part as pasted
};

class TARVIC_EXPORT CAppMaskAddrEdit : public CEdit, public CObject
{
    DECLARE_DYNCREATE(CAppMaskAddrEdit)

public:
    // "Bad pointer" for a null owner.
    void SetOwnerCtl(CAppMaskAddrCtl* pOwner);

    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnKillFocus(CWnd* pNewWnd) override;
    UINT OnGetDlgCode() override;

    DECLARE_REGISTER_CLASS()

private:
    CAppMaskAddrCtl* m_pOwner = nullptr;
};

class TARVIC_EXPORT CAppMaskAddrCtl : public CWnd, public CObject
{
    DECLARE_DYNCREATE(CAppMaskAddrCtl)

public:
    enum : UINT { MAX_PARTS = 10, ID_FIRST_PART = 13552, CODE_PART_FULL = static_cast<UINT>(-92) };
    enum : UINT { WM_MA_GETADDRESS = WM_USER, WM_MA_SETADDRESS = WM_USER + 1, WM_MA_SETREADONLY = WM_USER + 2 };

    CAppMaskAddrCtl(UINT nParts = 4, char cSeparator = '.', CString strFormat = " %3d ", UINT nMaxPartValue = 255);
    ~CAppMaskAddrCtl() override;

    BOOL GetData(CByteArray& data);
    void SetData(CByteArray& data);
    void SetDefaultData(CByteArray& data) { m_defaultData.Copy(data); }
    int GetAddress(int bShowErrors, tagMASK_ADDR* pAddress)
    {
        return static_cast<int>(SendMessage(WM_MA_GETADDRESS, static_cast<WPARAM>(bShowErrors), reinterpret_cast<LPARAM>(pAddress)));
    }
    int SetAddress(tagMASK_ADDR* pAddress)
    {
        return static_cast<int>(SendMessage(WM_MA_SETADDRESS, 0, reinterpret_cast<LPARAM>(pAddress)));
    }
    int SetReadOnly(int bReadOnly) { return static_cast<int>(SendMessage(WM_MA_SETREADONLY, static_cast<WPARAM>(bReadOnly), 0)); }

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID, DWORD dwExStyle = 0);
    using CWnd::Create;
    void SetLink(CAppLnkWnd* pLink) { m_pLink = pLink; }
    void SetIsEditInPlace(BOOL bInPlace) { m_bInPlace = bInPlace; }
    BOOL IsEditInPlace() const { return m_bInPlace; }
    void SetListCtrlPtr(CAppCtrlList* pList) { m_pList = pList; }
    void CreateEditZone();
    void SetPosForEditZone();
    CAppMaskAddrEdit* GetEditControl(UINT n);
    BOOL EndCurrentEdit();

    UINT GetNbCharMax() const { return m_nCharsPerPart; }
    char GetSeparator() const { return m_cSeparator; }
    UINT GetMaxPartValue() const { return m_nMaxPartValue; }
    CString GetFormat() const { return m_strFormat; }
    BOOL IsHexa() const { return m_bHexa; }
    BOOL IsReadOnly() const { return m_bReadOnly; }
    void SetSave(BOOL bSave) { m_bSave = bSave; }
    BOOL GetSave() const { return m_bSave; }
    BOOL IsDestroyWindow() const { return m_bBeingDestroyed; }
    BOOL IsInvalidKillFocus() const { return m_bIgnoreKillFocus; }
    CAppCtrlList* GetListCtrl() const { return m_pList; }

    // A key of a part edit: a character, an arrow, or CODE_PART_FULL.
    void OnChildChar(UINT nCode, UINT nRepCnt, UINT nFlags, CAppMaskAddrEdit& part);
    // A part's text was changed by a key.
    void OnPartChanged(CAppMaskAddrEdit& part);
    // Ctrl+V or Shift+Insert in a part: an address with separators fills the parts from that one on
    // (FALSE: plain text, pasted as usual).
    BOOL PasteAddress(CAppMaskAddrEdit& part, const CString& strText);
    // Registers the library's window class; called once when the library loads.
    static void RegisterWindowClass();
    static void UnregisterWindowClass();

    void PreSubclassWindow() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnNcDestroy() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnSetFocus(CWnd* pOldWnd) override;
    void OnPaint() override;
    void OnEnable(BOOL bEnable) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;

    DECLARE_REGISTER_CLASS()

private:
    LRESULT OnGetAddress(WPARAM wParam, tagMASK_ADDR* pAddress);
    LRESULT OnSetAddress(tagMASK_ADDR* pAddress);
    int PartIndex(const CAppMaskAddrEdit& part) const;
    void FocusPart(UINT n, bool bSelectAll);

    BOOL m_bInPlace = FALSE;
    CAppMaskAddrEdit m_edits[MAX_PARTS];
    CRect m_partRects[MAX_PARTS];
    CRect m_separatorRects[MAX_PARTS - 1];
    BOOL m_bEnabled = TRUE;
    BOOL m_bReadOnly = FALSE;
    CAppLnkWnd* m_pLink = nullptr;
    CByteArray m_defaultData;
    BOOL m_bIgnoreKillFocus = TRUE;
    CAppCtrlList* m_pList = nullptr;
    UINT m_nParts;
    UINT m_nCharsPerPart = 3;
    char m_cSeparator;
    UINT m_nMaxPartValue;
    CString m_strFormat;
    BOOL m_bHexa = FALSE;
    BOOL m_bSave = TRUE;
    BOOL m_bBeingDestroyed = FALSE;
    BOOL m_bEditsMade = FALSE;
    CMaskAddrExtraPart m_extraPart;
};
