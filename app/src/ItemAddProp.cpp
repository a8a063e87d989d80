/*
 * Runs the item declaration sheet over one topic of a device. RunItemAddSheet collects the names
 * of all the device's items into one map that every page shares. It adds a page only for the
 * directions and sizes the topic has, shows the sheet modally, and then settles the topic's items
 * according to whether OK ended it. While the sheet is open, the topic's name root is saved on
 * opening, checked and stored by OK, and restored by Cancel.
 */
#include "ItemAddProp.h"

#include "ConsoleApp.h"
#include "DocTag.h"
#include "ItemDialogResources.h"
#include "ListViewTag.h"
#include "PageItems.h"
#include "TagDatabase.h"

#include <algorithm>
#include <memory>

CItemAddProp::CItemAddProp(const CString& strCaption, CWnd* pParent) : CPropertySheet(strCaption, pParent)
{
    // PSH_HASHELP makes the sheet show its Help button.
    m_psh.dwFlags |= PSH_HASHELP;
}

void CItemAddProp::AddPage(CPropertyPage* pPage, const CString& strTitle)
{
    // A std::list never moves its elements, so the title buffer handed to each earlier page stays
    // valid as more titles are appended.
    m_titles.push_back(strTitle);
    pPage->m_psp.dwFlags |= PSP_USETITLE;
    pPage->m_psp.pszTitle = m_titles.back().GetString();
    CPropertySheet::AddPage(pPage);
}

INT_PTR CItemAddProp::DoModal()
{
    // The item dialog templates are loaded before the base class builds the sheet and creates its
    // pages.
    LoadItemDialogTemplates();
    return CPropertySheet::DoModal();
}

BOOL CItemAddProp::OnInitDialog()
{
    if (m_pTopic) {
        // The root is saved before any page can edit it, so Cancel can put it back.
        m_strSavedRoot = m_pTopic->m_strRoot;
        m_strTopicKey = m_pTopic->m_strKey;
    }
    m_nEquip = m_pEquipment ? m_pEquipment->m_nEquip : -1;
    const BOOL bResult = CPropertySheet::OnInitDialog();
    // OK takes Cancel's place and Cancel Apply's; there is nothing to apply.
    CWnd* pOk = GetDlgItem(IDOK);
    CWnd* pCancel = GetDlgItem(IDCANCEL);
    CWnd* pApply = GetDlgItem(ID_APPLY_NOW);
    // The buttons are moved only when all three exist. The rectangles are converted to client
    // coordinates because MoveWindow places a child in its parent's client area.
    if (pOk && pCancel && pApply) {
        CRect rcCancel, rcApply;
        pCancel->GetWindowRect(&rcCancel);
        pApply->GetWindowRect(&rcApply);
        ScreenToClient(&rcCancel);
        ScreenToClient(&rcApply);
        pOk->MoveWindow(&rcCancel);
        pCancel->MoveWindow(&rcApply);
        pApply->ShowWindow(SW_HIDE);
    }
    if (pCancel) pCancel->SetWindowText(LoadItemDialogString(IDS_SHEET_CANCEL));
    if (CWnd* pHelp = GetDlgItem(IDHELP)) {
        pHelp->SetWindowText(LoadItemDialogString(IDS_HELP_BUTTON));
        pHelp->EnableWindow(TRUE);
    }
    return bResult;
}

BOOL CItemAddProp::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDOK: {
            // Only an item page supplies a root; when another page is active, OK closes without
            // touching the root.
            auto* pPage = dynamic_cast<CPageItems*>(GetActivePage());
            if (pPage) {
                const CString strRoot = pPage->ReadRoot();
                // A root the database rejects keeps the sheet open, because the command is handled
                // without EndDialog.
                if (m_pDb && !m_pDb->CheckTagNameRoot(strRoot)) return TRUE;
                if (m_pTopic) m_pTopic->m_strRoot = strRoot;
            }
            EndDialog(IDOK);
            return TRUE;
        }
        case IDCANCEL:
            // This puts back the root saved in OnInitDialog, undoing any edits made by the pages.
            if (m_pTopic) m_pTopic->m_strRoot = m_strSavedRoot;
            EndDialog(IDCANCEL);
            return TRUE;
        case IDHELP:
            if (CConsoleApp* pApp = AfxGetConsoleApp()) pApp->ShowHelpTopic("Add Item Window");
            return TRUE;
        default:
            break;
        }
    }
    // Other buttons and other notifications take the base class path.
    return CPropertySheet::OnCommand(wParam, lParam);
}

int RunItemAddSheet(CListViewTag& view)
{
    auto* pDoc = dynamic_cast<CDocTag*>(view.GetDocument());
    // A view whose document is not a CDocTag gets IDCANCEL without a sheet.
    if (!pDoc) return IDCANCEL;
    return RunItemAddSheet(pDoc->GetTagDatabase(), view.GetEquipment(), view.GetTopic(), &view);
}

int RunItemAddSheet(CTagDatabase* pDb, CTagEquipment* pEquipment, CTagTopic* pTopic, CWnd* pParent)
{
    if (!pDb || !pEquipment || !pTopic) return IDCANCEL;
    // Negative sizes count as zero, and a topic with neither inputs nor outputs has nothing to
    // declare.
    const int nInput = std::max(pTopic->m_nInputSize, 0), nOutput = std::max(pTopic->m_nOutputSize, 0);
    if (nInput == 0 && nOutput == 0) return IDCANCEL;
    CItemNameMap names;
    for (const auto& p : pEquipment->m_topics)
        for (CTagItem& item : p->m_items) names[ItemName(item).GetString()] = &item;

    // The pages are declared before the sheet, so they are destroyed after it; the name map
    // outlives both.
    std::vector<std::unique_ptr<CPageItems>> pages;
    CItemAddProp sheet(LoadItemDialogString(IDS_ITEMS_DECLARATION), pParent);
    sheet.m_pDb = pDb;
    sheet.m_pEquipment = pEquipment;
    sheet.m_pTopic = pTopic;
    auto add = [&](std::unique_ptr<CPageItems> pPage, UINT nTitle) {
        pPage->m_pDb = sheet.m_pDb;
        pPage->m_pEquipment = pEquipment;
        pPage->m_pTopic = pTopic;
        pPage->m_pNames = &names;
        pPage->m_bGridLines = TRUE;
        sheet.AddPage(pPage.get(), LoadItemDialogString(nTitle));
        pages.push_back(std::move(pPage));
    };
    if (nInput > 0) add(std::make_unique<CPageDiscreteInput>(), IDS_DISCRETE_INPUT_ITEMS);
    if (nOutput > 0) add(std::make_unique<CPageDiscreteOutput>(), IDS_DISCRETE_OUTPUT_ITEMS);
    // The numeric pages need at least 8 rows. For example, with 4 inputs and 16 outputs, the sheet
    // gets the discrete input, discrete output and numeric output pages.
    if (nInput >= 8) add(std::make_unique<CPageNumericInput>(), IDS_NUMERIC_INPUT_ITEMS);
    if (nOutput >= 8) add(std::make_unique<CPageNumericOutput>(), IDS_NUMERIC_OUTPUT_ITEMS);
    const int nResult = static_cast<int>(sheet.DoModal());
    // Settle is told whether OK ended the sheet, so that the items' edits are either kept or
    // rolled back.
    CItemPageModel::Settle(*pTopic, nResult == IDOK);
    return nResult;
}

BOOL CItemAddProp::PreTranslateMessage(MSG* pMsg)
{
    // F1 asks for the same help as the Help button.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F1) {
        SendMessage(WM_COMMAND, MAKEWPARAM(IDHELP, BN_CLICKED), 0);
        return TRUE;
    }
    return CPropertySheet::PreTranslateMessage(pMsg);
}
