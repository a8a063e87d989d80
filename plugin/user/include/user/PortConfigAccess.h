// The IP and port settings of a device on the network (its TCP/IP Interface
// and Ethernet Link objects), read into a port settings group and written
// from it. Each operation reports which keys it could read or write and which
// it could not, for the windows that mark their rows.
#pragma once

#include "platform/Collections.h"
#include "platform/String.h"

class CAppParamGroup;
class COnlineDevice;

// Texts of the port settings.
enum : unsigned
{
    IDS_PORT_WRITE_TWO_FAILED = 11553,  // "Error writing %s and %s parameters in the device. ..."
    IDS_PORT_WRITE_ONE_FAILED = 11558,  // "Error writing %s parameter in the device. ..."
    IDS_PORT_WRITE_TCPIP_FAILED = 11559, // "Error writing TCP/IP parameters in the device. ..."
    IDS_PORT_WRITE_LINK_FAILED = 11560, // "Error writing Physical Interface parameters in the device. ..."
    IDS_PORT_READ_FAILED = 11561,       // "Error reading parameters from the device. ..."
    IDS_PORT_OTHER_ADDRESS = 11195,     // "Warning. The IP address read from the device is ..."
    IDS_PORT_READ_FIRST = 11180,        // "You have to get values from device before doing a write."
};

CString LoadPortString(unsigned nId);

class CPortConfigAccess
{
public:
    CPortConfigAccess() = default;
    // Defined in the source file, which then holds the class's vtable.
    virtual ~CPortConfigAccess();

    // Group indexes of SetValuesToDevice.
    enum : int
    {
        GROUP_GENERAL = 0,
        GROUP_TCPIP = 1,
        GROUP_HOST_NAME = 2,
        GROUP_PHYSICAL = 3,
    };

    // FALSE only when the first TCP/IP Interface request fails.
    BOOL GetValuesFromDevice(CAppParamGroup* pGroup, const CByteArray& arrAddress, CStringArray& arrNotRead,
                             CStringArray& arrRead);
    void SetValuesToDevice(CAppParamGroup* pGroup, int nIndex, CStringArray& arrNotWritten,
                           CStringArray& arrWritten);
    void SetAllValuesToDevice(CAppParamGroup* pGroup, CStringArray& arrNotWritten, CStringArray& arrWritten);

    void WriteConfigControl(CAppParamGroup* pGroup, COnlineDevice& device, CStringArray& arrNotWritten,
                            CStringArray& arrWritten);
    void WriteInterfaceConfig(CAppParamGroup* pGroup, COnlineDevice& device, CStringArray& arrNotWritten,
                              CStringArray& arrWritten);
    void WriteLinkControl(CAppParamGroup* pGroup, COnlineDevice& device, CStringArray& arrNotWritten,
                          CStringArray& arrWritten);
    void WriteHostName(CAppParamGroup* pGroup, COnlineDevice& device, CStringArray& arrNotWritten,
                       CStringArray& arrWritten);
};
