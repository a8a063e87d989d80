// The originator side of explicit messaging: unconnected requests (SendRRData) and requests on a
// class-3 connection (Forward_Open, then SendUnitData), over the stack's links to devices.
// Runs on the scanner thread; every public call is made with the stack mutex held.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace nethra {

// The stack's encapsulation links to devices, as the transactions use them.
class IOriginatorTransport {
public:
    static constexpr std::uint32_t kLinkBusy = 58;  // another request waits for the link
    static constexpr std::uint32_t kErrSocket = 1000; // + the socket error
    static constexpr std::uint32_t kErrStatus = 4000; // + the encapsulation status

    virtual ~IOriginatorTransport() = default;
    virtual void SetTarget(std::uint16_t wSlot, std::uint32_t dwAdrIP, std::uint16_t wPort) = 0;
    virtual void Clear(std::uint16_t wSlot) = 0;
    // Sends CPF items (item count first) in SendRRData (envelope 1) or SendUnitData (2), opening and
    // registering the link first; 0, kLinkBusy or an internal error.
    virtual std::uint32_t Send(std::uint16_t wSlot, std::uint8_t byEnvelope, const std::uint8_t abyContext[8],
                               const std::vector<std::uint8_t>& vecItems) = 0;
    // After a request timed out: closes the link when its stream stopped in the middle of a frame
    // (it would take the next reply for the rest of that one) or when its connect or session was
    // never answered (it would hold every later request as busy); true when it was closed.
    virtual bool ResetIfOutOfStep(std::uint16_t wSlot) = 0;
};

// A Message Router reply that answers the request: its header (service, reserved, general status,
// additional status size and words) is all there, and its service is the request's with the reply
// bit, or, for an Unconnected_Send, the embedded request's.
bool AnswersRequest(const std::vector<std::uint8_t>& vecRequest, const std::uint8_t* pbyReply, std::size_t nLength);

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

    void Start(IOriginatorTransport* pTransport, std::uint32_t dwExplicitTimeoutMs, std::uint16_t wSerialSeed,
               ReplyHook fnHook);
    void Stop();

    bool SetupDevice(std::uint16_t wSlot, std::uint32_t dwAdrIP, const ST_CONN_PARAM& stParam);
    bool ClearDevice(std::uint16_t wSlot);
    // Starts one request; false with *pdwStatus set when it cannot start.
    bool SendRequest(std::uint16_t wSlot, std::uint32_t dwKind, std::uint16_t wSequence, const std::uint8_t* pbyRequest,
                     std::uint16_t wLength, std::uint32_t* pdwStatus);

    // Forgets a request whose caller stopped waiting, so that the channel is free for the next one.
    void Cancel(std::uint16_t wSlot, std::uint16_t wSequence);

    // The wait for a Forward_Open reply; the request's own tick fields stay (5, 155).
    void SetForwardOpenTimeout(std::uint32_t dwMs) { m_llForwardOpenTimeoutUs = static_cast<std::int64_t>(dwMs) * 1000; }

    // A reply of a device (items from the item count on), or a failure of its link (dwError set).
    void OnMessage(std::uint16_t wSlot, std::uint8_t byEnvelope, std::uint32_t dwError,
                   const std::uint8_t abyContext[8], const std::uint8_t* pbyItems, std::size_t nLength);
    void TimerStep();

private:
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
        std::array<ST_CHANNEL, 4> aChannel; // 1..3
        std::uint32_t dwErrorCount = 0;
    };

    static std::int64_t NowUs();
    std::uint16_t NextSerial();
    int ActiveTransactions() const;

    void ForgetConnections(ST_DEVICE& rDev);
    // After a time-out: a link out of step is closed, and what else was in flight on it fails.
    void DropLinkIfOutOfStep(ST_DEVICE& rDev);
    // Completes a request's transaction with its reply, or with STAT_BUG when the reply does not
    // answer it.
    void CompleteWithReply(ST_DEVICE& rDev, int iChannel, const std::uint8_t* pbyData, std::size_t nLength);
    void FailDevice(ST_DEVICE& rDev, std::uint32_t dwResult, std::uint32_t dwStatus);
    // False when the link could not take the frame now (it stays pending).
    bool Post(ST_DEVICE& rDev, int iChannel, std::uint8_t byEnvelope, const std::uint8_t abyContext[8],
              const std::vector<std::uint8_t>& vecItems);
    void TransmitPending(ST_DEVICE& rDev);
    void TransmitChannel(ST_DEVICE& rDev, int iChannel);
    void Complete(ST_DEVICE& rDev, int iChannel, std::uint32_t dwResult, std::uint32_t dwStatus,
                  const std::uint8_t* pbyData = nullptr, std::size_t nLength = 0);
    void OnUnconnectedReply(ST_DEVICE& rDev, const std::uint8_t abyContext[8], const std::uint8_t* pbyData,
                            std::size_t nLength, std::uint32_t dwEncapStatus);
    void OnForwardOpenReply(ST_DEVICE& rDev, ST_CHANNEL& rCh, const std::uint8_t* pbyData, std::size_t nLength);
    void OnConnectedReply(const std::uint8_t* pbyData, std::size_t nLength);
    void MakeContext(const ST_DEVICE& rDev, int iChannel, std::uint16_t wSequence, std::uint8_t abyContext[8]) const;

    std::array<ST_DEVICE, kDeviceCount> m_aDevice;
    IOriginatorTransport* m_pTransport = nullptr;
    ReplyHook m_fnHook;
    std::uint64_t m_qwExplicitTimeoutUs = 5000000;
    std::uint16_t m_wSerial = 0;
    std::uint16_t m_wDevicePort = 44818;
    std::int64_t m_llForwardOpenTimeoutUs = 4960000;
};

} // namespace nethra
