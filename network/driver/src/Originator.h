// The originator side of explicit messaging: one TCP session per device, unconnected requests
// (SendRRData) and requests on a class-3 connection (Forward_Open, then SendUnitData).
// Runs on the scanner thread; every public call is made with the stack mutex held.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include <poll.h>

namespace nethra {

// Connection parameters of a device's class-3 connection, as the driver's hold fills them.
struct ST_CONN_PARAM {
    std::uint8_t byPriorityTimeTick = 5;
    std::uint8_t byTimeoutTicks = 155;
    std::uint16_t wVendorID = 579;
    std::uint32_t dwOriginatorSerial = 0xFFFFFFFF;
    std::uint32_t dwOtRpi = 30000000;
    std::uint16_t wOtNetParams = 0x41FF;
    std::uint32_t dwToRpi = 30000000;
    std::uint16_t wToNetParams = 0x41FF;
    std::uint8_t byTimeoutMultiplier = 0;
    std::uint8_t byTransportClassTrigger = 0xA3;
    std::vector<std::uint8_t> vecPath{0x20, 0x02, 0x24, 0x01};
};

// Completion of one driver request: slot, sequence number, reply data, result code, status.
using ReplyHook = std::function<void(std::uint16_t wSlot, std::uint16_t wSequence, const std::uint8_t* pbyData,
                                     std::uint16_t wLength, std::uint32_t dwResult, std::uint32_t dwStatus)>;

// Connection time-out: RPI × 4 × 2^multiplier, the RPI itself above 7.
std::uint64_t CmTimeoutOf(std::uint32_t dwRpi, std::uint8_t byMultiplier);
// Forward_Open and Forward_Close request bodies (service, path and data).
std::vector<std::uint8_t> BuildForwardOpen(const ST_CONN_PARAM& stParam, std::uint16_t wSerial,
                                           std::uint32_t dwToConnId);
std::vector<std::uint8_t> BuildForwardClose(const ST_CONN_PARAM& stParam, std::uint16_t wSerial);

class COriginator {
public:
    static constexpr int kDeviceCount = 129;
    static constexpr std::size_t kMaxReply = 511;
    static constexpr int kMaxTransactions = 32;

    void Start(std::uint32_t dwExplicitTimeoutMs, std::uint16_t wSerialSeed, ReplyHook fnHook);
    void Stop();

    bool SetupDevice(std::uint16_t wSlot, std::uint32_t dwAdrIP, const ST_CONN_PARAM& stParam);
    bool ClearDevice(std::uint16_t wSlot);
    // Starts one request; false with *pdwStatus set when it cannot start.
    bool SendRequest(std::uint16_t wSlot, std::uint32_t dwKind, std::uint16_t wSequence, const std::uint8_t* pbyRequest,
                     std::uint16_t wLength, std::uint32_t* pdwStatus);

    // Port used to reach devices (44818; tests may use another).
    void SetDevicePort(std::uint16_t wPort) { m_wDevicePort = wPort; }

    void CollectPoll(std::vector<pollfd>& rFds) const;
    void OnPollEvent(int iFd, short sEvents);
    void TimerStep();

private:
    enum EN_LINK { LINK_NONE, LINK_CONNECTING, LINK_REGISTERING, LINK_READY };

    struct ST_CHANNEL {
        std::uint16_t wState = 0; // 0 free, 4 Forward_Open sent, 5 request sent
        bool bTransaction = false;
        bool bPendingTx = false;  // waits for the link or the connection
        std::uint16_t wSequence = 0;
        std::vector<std::uint8_t> vecRequest;
        std::int64_t llDeadline = 0;     // µs, reply or Forward_Open reply
        bool bConnOpen = false;
        std::uint32_t dwOtConnId = 0;
        std::uint32_t dwToConnId = 0;
        std::uint16_t wConnSerial = 0;
        std::uint16_t wSequenceCount = 0;
        std::int64_t llInactivity = 0;   // µs deadline of the open connection
    };

    struct ST_DEVICE {
        bool bInUse = false;
        std::uint16_t wSlot = 0;
        std::uint32_t dwAdrIP = 0;
        ST_CONN_PARAM stParam;
        int iFd = -1;
        EN_LINK eLink = LINK_NONE;
        std::uint32_t dwSession = 0;
        std::vector<std::uint8_t> vecRx;
        std::vector<std::uint8_t> vecTx;
        std::array<ST_CHANNEL, 4> aChannel; // 1..3
        std::uint32_t dwErrorCount = 0;
    };

    static std::int64_t NowUs();
    std::uint16_t NextSerial();
    int ActiveTransactions() const;

    bool StartLink(ST_DEVICE& rDev);
    void CloseLink(ST_DEVICE& rDev);
    void FailDevice(ST_DEVICE& rDev, std::uint32_t dwResult, std::uint32_t dwStatus);
    void Queue(ST_DEVICE& rDev, const std::vector<std::uint8_t>& vecFrame);
    void Flush(ST_DEVICE& rDev);
    void TransmitPending(ST_DEVICE& rDev);
    void TransmitChannel(ST_DEVICE& rDev, int iChannel);
    void Complete(ST_DEVICE& rDev, int iChannel, std::uint32_t dwResult, std::uint32_t dwStatus,
                  const std::uint8_t* pbyData = nullptr, std::size_t nLength = 0);
    void OnReadable(ST_DEVICE& rDev);
    void OnFrame(ST_DEVICE& rDev, const std::uint8_t* pbyFrame, std::size_t nLength);
    void OnUnconnectedReply(ST_DEVICE& rDev, const std::uint8_t abyContext[8], const std::uint8_t* pbyData,
                            std::size_t nLength, std::uint32_t dwEncapStatus);
    void OnForwardOpenReply(ST_DEVICE& rDev, ST_CHANNEL& rCh, const std::uint8_t* pbyData, std::size_t nLength);
    void OnConnectedReply(const std::uint8_t* pbyData, std::size_t nLength);
    void MakeContext(const ST_DEVICE& rDev, int iChannel, std::uint16_t wSequence, std::uint8_t abyContext[8]) const;

    std::array<ST_DEVICE, kDeviceCount> m_aDevice;
    ReplyHook m_fnHook;
    std::uint64_t m_qwExplicitTimeoutUs = 5000000;
    std::uint16_t m_wSerial = 0;
    std::uint16_t m_wDevicePort = 44818;
};

} // namespace nethra
