#include "common/BaseLnkConfig.h"

#include "common/PluginGlobals.h"

#include "vantor/AppException.h"
#include "vantor/AppParamListKey.h"
#include "vantor/AppResources.h"

CBaseLnkConfig::CBaseLnkConfig()
{
    CAppLnkWnd::SetUserParam(&m_grpNone);
}

CBaseLnkConfig::~CBaseLnkConfig()
{
    Reset();
}

void CBaseLnkConfig::SetConfigRoot(CAppParamGroup* pRoot)
{
    if (pRoot == nullptr)
        throw CAppException("BaseLnkConfig", __LINE__, "Bad pointer");
    CAppLnkWnd::SetUserParam(pRoot);
    m_pRoot = pRoot;
    if (m_pOwnResources.Get() != nullptr) {
        CAppParamGroup* pProfile = m_pOwnResources->FindProfile(pRoot);
        if (pProfile != nullptr)
            SetProfile(pProfile);
    }
}

void CBaseLnkConfig::SetResources(CAppResources* pResources)
{
    if (pResources == nullptr)
        throw CAppException("BaseLnkConfig", __LINE__, "Bad pointer");
    // The option list points into the old resources.
    m_pOptionList = nullptr;
    CAppLnkWnd::SetResources(pResources);
    m_pOwnResources = pResources;
}

void CBaseLnkConfig::Reset()
{
    // The resources (and the option list inside them) stay until the next
    // load replaces them: the base link keeps a pointer to them.
    CAppLnkWnd::SetUserParam(&m_grpNone);
    m_pRoot = nullptr;
}

UINT CBaseLnkConfig::GetOptionCount() const
{
    return m_pOptionList != nullptr ? m_pOptionList->GetCount() : 0;
}

BOOL CBaseLnkConfig::HasOptions() const
{
    return m_pOptionList != nullptr && m_pOptionList->GetCount() > 1 ? TRUE : FALSE;
}

void CBaseLnkConfig::SetOptionIndex(UINT nIndex)
{
    if (m_pOptionList == nullptr) {
        ShowSupportMessage(CString("OptionList Error "));
        return;
    }
    if (nIndex >= m_pOptionList->GetCount()) {
        ShowSupportMessage("OptionList Index Error :%u", nIndex);
        return;
    }
    m_nOptionIndex = nIndex;
}

CString CBaseLnkConfig::GetOptionName(UINT nIndex)
{
    if (m_pOptionList == nullptr) {
        ShowSupportMessage(CString("OptionList Error "));
        return CString();
    }
    if (nIndex >= m_pOptionList->GetCount())
        return CString();
    return m_pOptionList->GetAt(nIndex);
}
