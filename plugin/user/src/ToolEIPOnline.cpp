// The check of a finished online command and the chassis size written online.
#include "user/ToolEIPStatus.h"

#include "user/OnlineDevice.h"
#include "user/ToolEIPResource.h"

#include "common/PluginGlobals.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/ui/WaitCursor.h"

int CheckOnlineCommandStatus(COnlineDevice& device, unsigned nNameId)
{
    return CheckOnlineCommandStatus(device.GetStatus(), device.GetEipStatus(), nNameId, device.GetErrorText());
}

// Returns 1 when both codes are zero. Otherwise the driver code takes precedence over the CIP code
// for the number and text shown. The message goes to the output window and to a message box, and 0
// is returned.
int CheckOnlineCommandStatus(DWORD dwDriver, DWORD dwCip, unsigned nNameId, const CString& strDescription)
{
    if (dwDriver == 0 && dwCip == 0)
        return 1;
    CString strStatus;
    DWORD dwShown = dwDriver;
    if (dwDriver != 0) {
        GetDriverStatusText(dwDriver, strStatus);
    } else {
        dwShown = dwCip;
        GetCipStatusText(dwCip, strStatus);
    }
    // The status is printed in hexadecimal after its "0x".
    CString strText =
        CheckedFormat(LoadToolString(IDS_TOOL_COMMAND_FAILED), LoadToolString(nNameId), dwShown, strStatus);
    // A CIP error's cause, where the status descriptions name one.
    if (dwDriver == 0 && !strDescription.IsEmpty())
        strText += "\n" + strDescription;
    WriteOutput(strText, 0);
    AfxMessageBox(strText, MB_OK);
    return 0;
}

// The size is sent plus one, as two hex bytes with the low byte first: a size of 9 is sent as "0A
// 00". A null address is sent as four zero bytes.
void SetChassisSizeOnline(WORD wSize, const BYTE* pbyAddress)
{
    // The device outlives the wait-cursor block, so its status can be checked after Close with the
    // cursor already restored before the message box.
    COnlineDevice device;
    {
        CWaitCursor wait;
        const WORD wValue = static_cast<WORD>(wSize + 1);
        CString strData = CheckedFormat("%02X %02X", static_cast<unsigned>(wValue & 0xFF),
                                        static_cast<unsigned>(wValue >> 8));
        CByteArray arrAddress;
        arrAddress.SetSize(4);
        for (int i = 0; i < 4; ++i)
            arrAddress[i] = pbyAddress != nullptr ? pbyAddress[i] : 0;
        device.Open(arrAddress, TRUE);
        device.SendObjectRequest(KIND_CHASSIS_SIZE_SET, 1, 0, &strData, 0);
        device.Close();
    }
    CheckOnlineCommandStatus(device, IDS_TOOL_SET_CHASSIS_SIZE);
}
