/*
 * Ties a link to a property sheet. AddView builds one CAppPage per template, hands it to the sheet
 * and records it as a view, numbering views from zero. SetSheet must be called before AddView and
 * before the methods that forward help, closing, error state and focus moves to the sheet.
 * GetActiveIndex is the only method here that tolerates a missing sheet.
 */
#include "vantor/AppLnkSheet.h"

#include "vantor/AppException.h"
#include "vantor/AppPage.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"
#include "vantor/AppSheet.h"
#include "vantor/VantorResource.h"

#include "platform/Format.h"
#include "platform/ui/DialogTemplate.h"

#include <memory>
#include <typeinfo>

IMPLEMENT_DYNCREATE(CAppLnkSheet, CAppLnkWnd)
IMPLEMENT_REGISTER_CLASS(CAppLnkSheet, "")

void CAppLnkSheet::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CAppLnkSheet");
}

CAppLnkSheet::CAppLnkSheet() = default;

CAppLnkSheet::~CAppLnkSheet()
{
    m_pSheet = nullptr;
}

void CAppLnkSheet::SetSheet(CAppSheet* pSheet)
{
    m_pSheet = pSheet;
    if (pSheet == nullptr)
        throw CAppException("AppLnkSheet", __LINE__, "Bad pointer");
}

UINT CAppLnkSheet::AddView(UINT nIDTemplate, CString strName)
{
    if (m_pSheet == nullptr)
        throw CAppException("AppLnkSheet", __LINE__, "Bad pointer");
    // Example: the first view looks up "SYS_PAGE_0", the second "SYS_PAGE_1".
    const CString strKey = CheckedFormat("%s_%u", "SYS_PAGE", m_nViewCount);
    int nWaitActive = 1;
    CAppParamGroup* pPageGroup = nullptr;
    // A matching page group supplies the title and SYS_WAIT_ACTIVE, which defaults to 1; without
    // one, an empty name becomes the generic value title.
    if (GetProfile() != nullptr && GetProfile()->GetAt(strKey, pPageGroup) && pPageGroup != nullptr) {
        // The page's group is the link's profile from here on.
        SetProfile(pPageGroup);
        strName = pPageGroup->GetName(nullptr);
        pPageGroup->GetValue(CString("SYS_WAIT_ACTIVE"), nWaitActive);
    } else if (strName.IsEmpty()) {
        strName = VantorLoadString(IDS_APP_VALUE);
    }
    auto pPage = std::make_unique<CAppPage>(this);
    pPage->Construct(nIDTemplate, 0);
    // The page shows the template of the link's code (a plug-in's link names its own), not of the page's.
    ST_DLG_TEMPLATE tpl;
    HINSTANCE hOwner = nullptr;
    // When no template is found for the class, the page keeps its default module.
    if (CDialogTemplates::FindForClass(typeid(*this), nIDTemplate, tpl, &hOwner))
        pPage->SetTemplateModule(hOwner);
    pPage->SetWaitActive(nWaitActive != 0);
    pPage->SetTitle(strName);
    // The sheet and the view list get the same page under the same index, so view indexes match
    // the sheet's page order.
    CAppPage* pAdded = pPage.release();
    m_pSheet->AddAppPage(pAdded, m_nViewCount);
    _AddView(pAdded);
    // Returns the new view's index, then counts the view.
    return m_nViewCount++;
}

void CAppLnkSheet::EnableHelp(BOOL bEnable)
{
    m_pSheet->EnableHelp(bEnable);
}

void CAppLnkSheet::EndDialog(int nResult)
{
    m_pSheet->EndDialog(nResult);
}

void CAppLnkSheet::OnUserError(UINT, BOOL bError)
{
    // wParam carries the error state as 1 or 0.
    m_pSheet->SendMessage(wmOnError, bError ? 1 : 0, 0);
}

void CAppLnkSheet::NextCtrl()
{
    // WM_NEXTDLGCTL with wParam 0 and lParam 0 moves focus to the next control; with wParam 1, to
    // the previous one.
    if (CAppPage* pPage = m_pSheet->GetAppPage(-1))
        pPage->SendMessage(WM_NEXTDLGCTL, 0, 0);
}

void CAppLnkSheet::PrevCtrl()
{
    if (CAppPage* pPage = m_pSheet->GetAppPage(-1))
        pPage->SendMessage(WM_NEXTDLGCTL, 1, 0);
}

UINT CAppLnkSheet::GetActiveIndex()
{
    // Asked by the base also outside a running sheet (a failed activation's clean-up).
    return m_pSheet != nullptr ? m_pSheet->GetLnkIndex(-1) : 0;
}
