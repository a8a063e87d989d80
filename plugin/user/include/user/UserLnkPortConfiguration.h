// CUserLnkPortConfiguration ("Link OnlinePortConfiguration"): the port
// settings of the device selected in the network tree, read into a copy of
// the shipped port settings group, listed with a read status per row, and
// written back whole or by part; for a chassis adapter of the first kind it
// also writes the chassis size.
#pragma once

#include "user/PortConfigRows.h"

#include "vantor/AppLnkParamList.h"

#include "platform/Collections.h"

#include <memory>

class CAppCtrlCheck;
class CAppCtrlEditNumeric;
class CAppParamGroup;

class CUserLnkPortConfiguration : public CAppLnkParamList
{
    DECLARE_DYNCREATE(CUserLnkPortConfiguration)

public:
    enum : UINT
    {
        IDD = 20150,
        IDC_SET_ALL = 11128,
        IDC_SET_PART = 11129,
        IDC_GET = 11131,
        IDC_SET_CHASSIS = 11146,
        IDC_CHASSIS_SIZE = 11157,
        IDC_CHASSIS_BOX = 11162,
        IDC_PART_GENERAL = 11195,
        IDC_PART_TCPIP = 11196,
        IDC_PART_PHYSICAL = 11197,
        IDC_PART_HOST = 11198,
        IDC_DESCRIPTION_BOX = 13524,
    };
    enum : unsigned
    {
        IDS_CHASSIS_NOT_NUMERIC = 11363,
    };

    // Its window's template in the language set, made once (opening the window makes it too).
    static void RegisterTemplate();

    CUserLnkPortConfiguration();
    ~CUserLnkPortConfiguration() override;

    void OnUserCreate() override;
    BOOL OnUserInit() override;
    void OnUserActive() override;
    BOOL OnUserExit() override;
    BOOL OnUserChange(UINT nID) override;

    CAppParamGroup* GetOnlineGroup() const { return m_pOnline.get(); }
    BOOL IsReadPending() const { return m_rows.IsReadPending(); }
    UINT GetPart() const { return m_nPart; }

    DECLARE_REGISTER_CLASS()

protected:
    void DefaultValueColumn(CStringArray& arrCells, CAppParam* pParam) override;

private:
    void PrepareChassisSize();
    // The row's help text, and for a value not read the reason.
    void ShowDescription(CAppParam* pParam);
    // A selection or an in-place edit in the list.
    BOOL OnListChange();
    void ReadAddress(CByteArray& arrAddress);
    void OnGetValues();
    // FALSE when the size is refused.
    BOOL OnSetChassisSize();

    std::unique_ptr<CAppParamGroup> m_pOnline;
    CAppCtrlEditNumeric* m_pChassisSize = nullptr;
    CAppCtrlCheck* m_pFirstRadio = nullptr;
    CPortConfigRows m_rows; // which values were read, and why one was not
    UINT m_nPart = 0;
};
