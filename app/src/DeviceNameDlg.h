// CDeviceNameDlg: "Properties" of a device node: its name, checked by the
// channel's item database and unique among the channel's devices.
#pragma once

#include "platform/ui/Dialog.h"

#include "common/PluginInterface.h"

class CTagDatabase;

class CDeviceNameDlg : public CDialog
{
public:
    explicit CDeviceNameDlg(CWnd* pParent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;

    CString m_strName;
    TAG_EQUIP_HANDLE m_hEquip = 0;
    CTagDatabase* m_pTagDatabase = nullptr;
};
