/*
 * Keeps track of which parameters the last device exchange read or wrote, and shows that in a
 * styled list. Read clears the unknown marks that MarkUnknown set, reads through CPortConfigAccess
 * and marks every key not read as unknown. Write refuses while m_bReadPending is set, which Read
 * clears; it then writes one part or all of them and clears the unknown mark on the keys the
 * device took. Both reuse m_arrRead and m_arrNotRead, which StyleRows turns into row images and
 * which NotReadReason explains.
 */
#include "user/PortConfigRows.h"

#include "user/OnlineResource.h"
#include "user/PortConfigAccess.h"

#include "vantor/AppCtrlList.h"
#include "vantor/AppException.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"

#include "platform/MessageBox.h"
#include "platform/Resource.h"
#include "platform/ui/DialogTemplate.h"

namespace {

constexpr COLORREF kHeadingColour = 0x7FF6D9;
constexpr DWORD kHeadingStyle = 0x21; // bold on its own background colour
constexpr int kNoImage = -1;

bool Among(const CStringArray& arr, const CString& strKey)
{
    for (INT_PTR i = 0; i < arr.GetSize(); ++i)
        if (arr[i] == strKey)
            return true;
    return false;
}

template <class Fn>
void ForEachParam(CAppParamGroup* pGroup, Fn fn)
{
    if (pGroup == nullptr)
        return;
    POSITION pos = pGroup->GetStartPosition();
    while (pos != nullptr)
        if (CAppParam* p = pGroup->GetNextPtr(pos))
            fn(p);
}

} // namespace

void CPortConfigRows::MarkUnknown(CAppParamGroup* pGroup) const
{
    // Only editable parameters are marked, so fixed entries keep their state; the m_nLocked bits
    // are added along with the unknown and not-editable flags.
    ForEachParam(pGroup, [this](CAppParam* p) {
        if ((p->GetFlags() & EN_NOT_EDITABLE) == 0)
            p->ModifyFlags(0, EN_UNKNOWN | EN_NOT_EDITABLE | m_nLocked);
    });
}

BOOL CPortConfigRows::Read(CAppParamGroup* pGroup, const CByteArray& arrAddress)
{
    // Undoes MarkUnknown first, so the failure path below can see which parameters are editable
    // again.
    ForEachParam(pGroup, [this](CAppParam* p) {
        if (p->GetFlags() & EN_UNKNOWN)
            p->ModifyFlags(EN_UNKNOWN | EN_NOT_EDITABLE | m_nLocked, 0);
    });
    m_bReadPending = FALSE;
    CPortConfigAccess access;
    // Only a failed whole-object read counts as failure; partial failures still return TRUE, with
    // their keys in m_arrNotRead.
    m_bReadFailed = !access.GetValuesFromDevice(pGroup, arrAddress, m_arrNotRead, m_arrRead);
    if (m_bReadFailed)
        ForEachParam(pGroup, [this](CAppParam* p) {
            if ((p->GetFlags() & EN_NOT_EDITABLE) == 0)
                m_arrNotRead.Add(p->GetKey());
        });
    // The current address is the one the device is reached at, never a value read from it.
    for (INT_PTR i = 0; pGroup != nullptr && i < m_arrNotRead.GetSize(); ++i)
        if (m_arrNotRead[i] != "GEN_IPADDR")
            if (CAppParam* p = pGroup->_GetAt(m_arrNotRead[i]))
                p->ModifyFlags(0, EN_UNKNOWN);
    return !m_bReadFailed;
}

BOOL CPortConfigRows::Write(CAppParamGroup* pGroup, int nPart)
{
    if (m_bReadPending) {
        AfxMessageBox(LoadPortString(IDS_PORT_READ_FIRST), MB_OK);
        return FALSE;
    }
    CPortConfigAccess access;
    // A negative part writes every part. The write results replace the read lists, so the row
    // images then show what was written rather than what was read.
    if (nPart < 0)
        access.SetAllValuesToDevice(pGroup, m_arrNotRead, m_arrRead);
    else
        access.SetValuesToDevice(pGroup, nPart, m_arrNotRead, m_arrRead);
    // A value the device took is the device's value from then on.
    for (INT_PTR i = 0; pGroup != nullptr && i < m_arrRead.GetSize(); ++i)
        if (CAppParam* p = pGroup->_GetAt(m_arrRead[i]))
            p->ModifyFlags(EN_UNKNOWN, 0);
    return TRUE;
}

CString CPortConfigRows::NotReadReason() const
{
    // Three cases: no read yet, the last read failed, or the device did not give the value.
    if (m_bReadPending)
        return LoadResourceString(IDS_NOT_READ_YET);
    return LoadResourceString(m_bReadFailed ? IDS_NOT_READ_FAILED : IDS_NOT_READ_NOT_GIVEN);
}

bool CPortConfigRows::IsHeading(const CString& strKey)
{
    return strKey == "IP_GRP" || strKey == "PHYS_GRP" || strKey == "GENERAL_GRP" || strKey == "HOST_GRP";
}

void CPortConfigRows::StyleRows(CListCtrlStyled* pList, const std::function<CAppParam*(int)>& fnParam,
                                CAppResources* pImages) const
{
    // A missing image list or a lookup exception gives kNoImage, so styling never fails because of
    // an icon.
    auto image = [pImages](const char* pszClass) -> int {
        if (pImages == nullptr)
            return kNoImage;
        try {
            return static_cast<int>(pImages->GetImageIndex(pszClass, ""));
        } catch (const CAppException&) {
            return kNoImage;
        }
    };
    const int nRead = image("IconOK");
    const int nNotRead = image("IconKO");
    for (int nRow = 0; nRow < pList->GetItemCount(); ++nRow) {
        CAppParam* pParam = fnParam(nRow);
        if (pParam == nullptr)
            continue;
        const CString strKey = pParam->GetKey();
        if (IsHeading(strKey)) {
            pList->SetRowBgColor(nRow, kHeadingColour, false);
            pList->SetRowStyle(nRow, kHeadingStyle, true);
        }
        // A row the last exchange did not reach has no picture: nothing is known of it either way. A key in
        // both lists was read and then not written: not read wins.
        int nImage = kNoImage;
        if (Among(m_arrRead, strKey))
            nImage = nRead;
        if (Among(m_arrNotRead, strKey))
            nImage = nNotRead;
        // The image alone: the unit column keeps its unit beside it.
        pList->SetItem(nRow, 2, LVIF_IMAGE, nullptr, nImage, 0, 0, 0, 0);
    }
}

namespace {

// The French texts of the two port windows' templates: they are made in code, in the plug-in's language.
const ST_TEMPLATE_TEXT kFrenchTemplateTexts[] = {
    {"&Get Values from Device", "&Lire les valeurs de l'équipement"},
    {"Set Part of Values", "Écrire une partie des valeurs"},
    {"General Parameters", "Paramètres généraux"},
    {"TCP/IP Parameters", "Paramètres TCP/IP"},
    {"Host Name", "Nom d'hôte"},
    {"Device Name", "Nom de l'équipement"},
    {"Physical Interface", "Interface physique"},
    {"Set &Values to Device", "Écrire &dans l'équipement"},
    {"&Set All Values to Device", "Écrire &toutes les valeurs"},
    {"Chassis Size (decimal)", "Taille du rack (décimal)"},
    {"Set Ch&assis Size in the Device", "Écrire la taille du &rack"},
    {"Description", "Description"},
};

} // namespace

void LocalisePortTemplate(ST_DLG_TEMPLATE& tpl)
{
    // Only French changes anything: each template item whose text exactly equals an English entry
    // takes the French text.
    if (GetResourceLanguage() != LANGUAGE_FRENCH)
        return;
    for (ST_DLG_ITEM& item : tpl.items)
        for (const ST_TEMPLATE_TEXT& text : kFrenchTemplateTexts)
            if (item.strText == text.pszText)
                item.strText = text.pszOther;
}
