// What every in-place editor of a parameter list does alike, whichever list
// family opened it: the keys it takes from the dialog, widening to its text,
// the edited row's look, the drop-down list's filling and keys, and the
// numeric editor's bases, text reading and base button.
#pragma once

#include "vantor/AppTools.h"
#include "vantor/AppVariant.h"

#include "platform/Collections.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/Wnd.h"

// Routes Enter, Escape and Tab (with bEditKeys also Delete and anything
// typed with Ctrl down) of an in-place editor straight to it, so that the
// dialog does not act on them; TRUE when it did.
TARVIC_EXPORT BOOL AppRouteInPlaceKey(MSG* pMsg, BOOL bInPlace, BOOL bEditKeys);

// Widens an in-place edit to its text (in its parent's font, plus 5 pixels),
// up to the parent's client edge; TRUE and the new rectangle (parent
// coordinates) when it moved.
TARVIC_EXPORT BOOL AppGrowEditToText(CEdit& edit, CRect& rcEdit);

// Fills an in-place drop-down list with the entries, in the default GUI font,
// dropped as wide as the widest entry in the owner list's font plus 10.
TARVIC_EXPORT void AppFillInPlaceCombo(CComboBox& combo, CListCtrl* pOwner, CStringList& entries);

// A created in-place editor takes its parent's font; returns the parent as
// the list it edits for (null when the parent is no such list).
template <class TList>
TList* AppAttachInPlace(CWnd& editor)
{
    CWnd* pParent = editor.GetParent();
    if (pParent != nullptr)
        editor.SetFont(pParent->GetFont(), TRUE);
    return dynamic_cast<TList*>(pParent);
}

// Shows the owner list's edited row selected and focused.
template <class TList>
void AppSelectInPlaceRow(TList* pList)
{
    if (pList != nullptr && pList->GetInPlaceRow() >= 0)
        pList->SetItemState(pList->GetInPlaceRow(), LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// The keys of an in-place editor: Tab moves the owner list to the next
// cell; Enter, Escape and any other key go to the editor's own steps.
template <class TList, class FEnter, class FEscape, class FOther>
void AppInPlaceChar(TList* pOwner, UINT nChar, FEnter onEnter, FEscape onEscape, FOther onOther)
{
    switch (nChar) {
    case VK_TAB:
        if (pOwner != nullptr)
            pOwner->OnEditInPlaceTab();
        break;
    case VK_RETURN:
        onEnter();
        break;
    case VK_ESCAPE:
        onEscape();
        break;
    default:
        onOther();
        break;
    }
}

// The keys of an in-place drop-down list: Enter hands the focus back to the
// owner list (which commits), Escape first restores the first choice.
template <class TList, class FOther>
void AppComboInPlaceChar(CComboBox& combo, TList* pOwner, int nInitialSel, UINT nChar, FOther onOther)
{
    auto focusParent = [&combo] {
        if (combo.GetParent() != nullptr)
            combo.GetParent()->SetFocus();
    };
    AppInPlaceChar(pOwner, nChar, focusParent,
                   [&] {
                       combo.SetCurSel(nInitialSel);
                       focusParent();
                   },
                   onOther);
}

// The bases of a numeric editor before any mask narrows them: d, h, o, b, E.
TARVIC_EXPORT void AppInitNumericBases(CUIntArray& arBase, CStringArray& arCaption);
// The bases of nMask (a set of CAppTools::EN_BASE bits), in the order the
// base button offers them: d, h, b, o, E.
TARVIC_EXPORT void AppMaskNumericBases(UINT nMask, CUIntArray& arBase, CStringArray& arCaption);
// The text of a numeric editor read in its base, as the type; throws when
// the text is no such number.
TARVIC_EXPORT CAppVariant AppReadNumericText(const CString& strText, const CAppTools::Type& type,
                                             CAppTools::EN_BASE nBase);
// Creates the square base button at the edit's right in the edit's parent
// (a pixel taller on each side in place), enabled when there are 2 bases or more.
TARVIC_EXPORT void AppCreateBaseButton(CEdit& edit, CButton& button, BOOL bInPlace, const CString& strCaption,
                                       BOOL bEnable);
