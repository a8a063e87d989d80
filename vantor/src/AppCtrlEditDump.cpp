#include "vantor/AppCtrlEditDump.h"

#include "vantor/AppCtrlRuntime.h"
#include "vantor/AppResources.h"

IMPLEMENT_CTRL_DYNCREATE(CAppCtrlEditDump, CAppWndClasses::classCWnd)
IMPLEMENT_REGISTER_CLASS(CAppCtrlEditDump, "")

void CAppCtrlEditDump::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CAppCtrlEditDump");
}

CAppCtrlEditDump::CAppCtrlEditDump() = default;
CAppCtrlEditDump::~CAppCtrlEditDump() = default;

void CAppCtrlEditDump::SetOptions(BOOL bAddress, BOOL bData, BOOL bAscii, BOOL b48)
{
    m_bAddress = bAddress != 0;
    m_bData = bData != 0;
    m_bAscii = bAscii != 0;
    m_b48 = b48 != 0;
}

void CAppCtrlEditDump::GetOptions(BOOL& bAddress, BOOL& bData, BOOL& bAscii, BOOL& b48) const
{
    bAddress = m_bAddress;
    bData = m_bData;
    bAscii = m_bAscii;
    b48 = m_b48;
}

void CAppCtrlEditDump::SetMenuVisible(UINT nCommand, BOOL bShown)
{
    if (bShown)
        m_hidden.erase(nCommand);
    else
        m_hidden.insert(nCommand);
}

void CAppCtrlEditDump::SetData(CByteArray& arrData)
{
    m_arrData.Copy(arrData);
    Clamp();
}

int CAppCtrlEditDump::GetData(CByteArray& arrData) const
{
    arrData.Copy(m_arrData);
    return static_cast<int>(arrData.GetSize());
}

void CAppCtrlEditDump::SetMaxLength(UINT nMax)
{
    m_nMaxLength = nMax;
    Clamp();
}

void CAppCtrlEditDump::SetMinLength(UINT nMin)
{
    m_nMinLength = nMin;
    Clamp();
}

void CAppCtrlEditDump::Clamp()
{
    const auto nSize = static_cast<UINT>(m_arrData.GetSize());
    if (nSize > m_nMaxLength)
        m_arrData.SetSize(m_nMaxLength);
    else if (nSize < m_nMinLength && m_nMinLength <= m_nMaxLength)
        m_arrData.SetSize(m_nMinLength); // new bytes are zero
}
