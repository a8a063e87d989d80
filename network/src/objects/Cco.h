// The Connection Configuration object (class 0xF3): the stack's connection configuration,
// edited inside a change session on an edit copy and applied by Change_Complete.
#pragma once

#include "objects/ObjectRegistry.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace eip {

class CEipStack;
class CByteReader;
class CByteWriter;
struct MrRequest;

inline constexpr std::uint16_t CCO_MAX_INSTANCES = 256;
inline constexpr std::uint32_t CCO_FORMAT_NUMBER = 101;
inline constexpr std::uint32_t CCO_CHANGE_TIMEOUT_US = 60000000;
inline constexpr std::size_t CCO_STATUS_ENTRIES_PER_REPLY = 64;

enum EN_CCO_SERVICE : std::uint8_t {
    CCO_CREATE = 0x08,
    CCO_DELETE = 0x09,
    CCO_SET_ATTRIBUTES_ALL = 0x02,
    CCO_RESTORE = 0x15,
    CCO_KICK_TIMER = 0x4B,
    CCO_CHANGE_START = 0x4F,
    CCO_GET_STATUS = 0x50,
    CCO_CHANGE_COMPLETE = 0x51,
    CCO_AUDIT_CHANGES = 0x52,
};

enum EN_CCO_LOCK : std::uint8_t { CCO_LOCK_NONE = 0, CCO_LOCK_EDITING = 1, CCO_LOCK_CONFIGURED = 2 };

enum EN_CCO_EDIT : std::uint8_t { CCO_EDIT_NONE = 0, CCO_EDIT_CREATED, CCO_EDIT_DELETED, CCO_EDIT_MODIFIED, CCO_EDIT_COPIED };

// Path kinds (I/O mapping format numbers) of a configured connection.
inline constexpr std::uint16_t CCO_PATH_BY_INSTANCE = 100;
inline constexpr std::uint16_t CCO_PATH_WITH_ADDRESS = 101;

// One connection's configuration, attributes 1 to 11.
struct CcoInstance {
    std::uint8_t byGeneralStatus = 0xD0;
    std::uint16_t wExtendedStatus = 1;
    std::uint16_t wFlags = 0;
    std::uint16_t wVendorId = 0;
    std::uint16_t wDeviceType = 0;
    std::uint16_t wProductCode = 0;
    std::uint8_t byMajorRevision = 0;
    std::uint8_t byMinorRevision = 0;
    std::uint32_t dwCsDataIndex = 0;
    std::uint8_t byTimeoutMultiplier = 0;
    std::uint8_t byTransport = 0;
    std::uint32_t dwOtRpi = 0;
    std::uint16_t wOtParams = 0;
    std::uint32_t dwToRpi = 0;
    std::uint16_t wToParams = 0;
    std::vector<std::uint8_t> path;    // 2 × size bytes
    std::vector<std::uint8_t> config1;
    std::vector<std::uint8_t> name;    // UTF-16LE, 2 × characters bytes
    std::uint16_t wMappingFormat = 0;
    std::vector<std::uint8_t> mapping;
    std::vector<std::uint8_t> config2;
    std::array<std::uint8_t, 8> proxy{};
};

// Why a CCO attribute value was refused.
enum EN_CCO_FAULT : std::uint8_t {
    CCO_FAULT_NONE = 0,
    CCO_FAULT_SHORT,         // a fixed attribute runs past the request
    CCO_FAULT_PART_TOO_LONG, // a variable part announces more bytes than follow
};

// Reads attribute wAttribute (2 to 11) of the wire encoding into inst; false when it does not fit.
bool Cco_ReadAttribute(CByteReader& r, std::uint16_t wAttribute, CcoInstance& inst);
// Writes attribute wAttribute (1 to 11) in its wire encoding.
void Cco_WriteAttribute(CByteWriter& w, std::uint16_t wAttribute, const CcoInstance& inst);
// The all-attributes order: connection status, then what Set_Attributes_All carries.
inline constexpr std::array<std::uint16_t, 10> CCO_SET_ALL_ORDER = {2, 3, 4, 5, 6, 7, 10, 8, 9, 11};
inline constexpr std::size_t CCO_SET_ALL_MIN = 48;

class CCco {
public:
    explicit CCco(CEipStack& stack) : m_stack(stack) {}

    // Registers class 0xF3 and starts with an empty, unlocked configuration.
    bool Init();
    void Exit();
    static void Service(CEipStack& stack, MrRequest& req);

    // The 100-tick job: the change timer runs down by dwStepUs; at zero the edits are lost.
    void TimerStep(std::uint32_t dwStepUs);
    // Tests shorten the change session's time-out.
    void SetChangeTimeoutUs(std::uint32_t dwUs) { m_dwChangeTimeoutUs = dwUs; }

    EN_CCO_LOCK Lock() const { return m_eLock; }
    bool Locked() const { return m_eLock == CCO_LOCK_CONFIGURED; }
    // Current instances (Change_Complete applied); null when the number has none.
    CcoInstance* Current(std::uint16_t wInstance);

private:
    void ClassService(MrRequest& req);
    void InstanceService(MrRequest& req);
    void Create(MrRequest& req);
    void ChangeStart(MrRequest& req);
    void ChangeComplete(MrRequest& req);
    void GetStatus(MrRequest& req);
    void SetAttributesAll(MrRequest& req, std::uint16_t wInstance);
    void GetAttributesAll(MrRequest& req, const CcoInstance& inst);
    // Ends a change session without applying it (Restore, the change timer).
    void EndSession();
    bool Idle() const;
    void UpdateCounts();

    CEipStack& m_stack;
    ClassAttributes m_class{2, 0, 0, 7, 3};
    std::array<std::unique_ptr<CcoInstance>, CCO_MAX_INSTANCES + 1> m_current{};
    std::array<std::unique_ptr<CcoInstance>, CCO_MAX_INSTANCES + 1> m_edit{};
    std::array<EN_CCO_EDIT, CCO_MAX_INSTANCES + 1> m_editState{};
    EN_CCO_LOCK m_eLock = CCO_LOCK_NONE;
    std::uint32_t m_dwEditSignature = 0;
    std::uint32_t m_dwPendingSignature = 0;
    std::uint32_t m_dwChangeCountdownUs = 0;
    std::uint32_t m_dwChangeTimeoutUs = CCO_CHANGE_TIMEOUT_US;
};

} // namespace eip
