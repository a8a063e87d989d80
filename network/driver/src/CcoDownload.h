// The connection configuration download: a channel's I/O connections, read from its block files,
// written into the CCO object (class 0xF3) of a module through one held device slot.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Types.h"

struct CNF_EIPEM_DEVICE;
struct CNF_EIPIO_CONNECTION;

namespace nethra {

// The request path of a CCO download, its data and the reply that came back.
struct ST_CCO_REQUEST {
    BYTE byService = 0;
    std::vector<BYTE> vecPath;
    std::vector<BYTE> vecData;
};

struct ST_CCO_REPLY {
    BYTE byService = 0;
    BYTE byGeneralStatus = 0;
    std::vector<WORD> vecAdditional;
    std::vector<BYTE> vecData;
};

// How a request reaches the module: DynDevice_SendReceive's arguments and result.
using CcoSender = std::function<DWORD(BYTE bySlot, WORD wLength, const BYTE* pbyRequest, WORD* pwReplyLength,
                                      BYTE* pbyReply, DWORD* pdwStatus, DWORD* pdwExtStatus)>;

// Why a connection could not be turned into CCO data.
enum class EN_CCO_DATA_FAULT {
    None,
    ItemTooShort,   // the item is shorter than its header or than the parts it announces
    PathTooLong,    // 2 × R[32] is more than the item's path part
    ConfigTooLong,  // a configuration size is more than the item's part
    DataTooLong,    // the data would not travel in one request (its length is one byte)
};

class CCcoDownload {
public:
    static constexpr DWORD kEditSignature = 0x54560001;
    static constexpr std::size_t kMaxRequest = 511;
    static constexpr std::size_t kMaxData = 255;

    CCcoDownload(BYTE bySlot, std::string strFolder, CcoSender fnSend);

    // The whole sequence; true once the module took every device (status 0), false otherwise.
    bool Run();

    // Set_Attributes_All data of one connection: device record D, connection record R and R's item.
    static EN_CCO_DATA_FAULT BuildConnectionData(const CNF_EIPEM_DEVICE& stDevice, const CNF_EIPIO_CONNECTION& stConn,
                                                 const std::vector<BYTE>& vecItem, std::vector<BYTE>& rvecData);
    // The station number the item's implementation-defined block names; false when it has none.
    static bool ItemEquipmentNumber(const std::vector<BYTE>& vecItem, WORD& rwEquipment);

    // The message of one request (service, path size, path, data); empty when it is refused.
    static std::vector<BYTE> BuildMessage(const ST_CCO_REQUEST& stRequest);
    // A Message Router response; false when it does not hold its header and additional status.
    static bool ParseReply(const BYTE* pbyReply, std::size_t nLength, ST_CCO_REPLY& rstReply);

private:
    // Sends one request; false when it could not go, came back without data or with a status.
    bool Send(const ST_CCO_REQUEST& stRequest, ST_CCO_REPLY& rstReply);
    // A failed step: its message, and the open session restored.
    bool Fail(const char* pszMessage);
    bool DownloadDevices();
    std::string FilePath(const char* pszName) const;

    BYTE m_bySlot;
    std::string m_strFolder;
    CcoSender m_fnSend;
    bool m_bSessionOpen = false;
};

} // namespace nethra
