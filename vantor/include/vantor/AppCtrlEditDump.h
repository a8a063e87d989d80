// The hex dump editor's settings and data as the exchange objects drive them:
// base, sign, byte order, bytes per row, the four view options, the menu
// entries offered, the separator and the bytes with their length limits.
// The editor window itself draws from these.
#pragma once

#include "vantor/AppDynamic.h"
#include "vantor/AppLnkWnd.h"

#include "platform/Collections.h"
#include "platform/ui/Wnd.h"

#include <set>

class TARVIC_EXPORT CAppCtrlEditDump : public CWnd, public CObject
{
    DECLARE_DYNCREATE(CAppCtrlEditDump)

public:
    // Context menu commands.
    enum : UINT {
        ID_BINARY = 32773, ID_HEXADECIMAL = 32774, ID_DECIMAL = 32775, ID_INTEL = 32776, ID_MOTOROLA = 32777,
        ID_SIGNED = 32778, ID_UNSIGNED = 32779, ID_8BITS = 32780, ID_16BITS = 32781, ID_32BITS = 32782,
        ID_1BIT = 32783, ID_BPR_1 = 32785, ID_BPR_2 = 32786, ID_BPR_4 = 32787, ID_BPR_8 = 32788, ID_BPR_16 = 32789,
        ID_ADDRESS = 32790, ID_DATA = 32791, ID_ASCII = 32792, ID_48 = 32793
    };

    CAppCtrlEditDump();
    ~CAppCtrlEditDump() override;

    void SetLink(CAppLnkWnd* pLink) { m_pLink = pLink; }

    void SetBase(int nBase) { m_nBase = nBase; }
    int GetBase() const { return m_nBase; }
    void SetSigne(bool bSigned) { m_bSigned = bSigned; }
    bool GetSigne() const { return m_bSigned; }
    void SetTypeAffichage(int nType) { m_nType = nType; }
    int GetTypeAffichage() const { return m_nType; }
    // Words per row; 1, 2, 4, 8 and 16 have a menu entry, other values are kept without one.
    void SetBPR(int nWords) { m_nBPR = nWords; }
    int GetBPR() const { return m_nBPR; }
    void SetOptions(BOOL bAddress, BOOL bData, BOOL bAscii, BOOL b48);
    void GetOptions(BOOL& bAddress, BOOL& bData, BOOL& bAscii, BOOL& b48) const;
    void SetSpaceChar(char c) { m_cSpace = c; }
    char GetSpaceChar() const { return m_cSpace; }

    void SetMenuVisible(UINT nCommand, BOOL bShown);
    BOOL IsMenuVisible(UINT nCommand) const { return m_hidden.count(nCommand) == 0; }
    void RemoveAllItems() { m_bFormatMenus = FALSE; }
    void RemoveClipboardItems() { m_bClipboard = FALSE; }
    BOOL HasFormatMenus() const { return m_bFormatMenus; }
    BOOL HasClipboardItems() const { return m_bClipboard; }

    // Data longer than the maximum is cut, shorter than the minimum extended with zeros.
    void SetData(CByteArray& arrData);
    int GetData(CByteArray& arrData) const;
    void SetMaxLength(UINT nMax);
    void SetMinLength(UINT nMin);
    UINT GetMaxLength() const { return m_nMaxLength; }
    UINT GetMinLength() const { return m_nMinLength; }

    DECLARE_REGISTER_CLASS()

private:
    void Clamp();

    CAppLnkWnd* m_pLink = nullptr;
    int m_nBase = 1;
    bool m_bSigned = false;
    int m_nType = 0;
    int m_nBPR = 16;
    BOOL m_bAddress = TRUE;
    BOOL m_bData = TRUE;
    BOOL m_bAscii = TRUE;
    BOOL m_b48 = FALSE;
    char m_cSpace = ' ';
    std::set<UINT> m_hidden;
    BOOL m_bFormatMenus = TRUE;
    BOOL m_bClipboard = TRUE;
    CByteArray m_arrData;
    UINT m_nMaxLength = 0xFFFFFFFFu;
    UINT m_nMinLength = 0;
};
