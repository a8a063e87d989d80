/*
 * Holds a CIP class's configuration instances in two tables and serves the class and instance
 * requests the registry routes to it through Service. The current table is what Get services read;
 * the edit table is what Create, Set_Attributes_All, Delete and Restore change. Change_Start
 * copies every current instance into the edit table and starts a countdown that TimerStep runs
 * down and Kick_Timer restarts. Change_Complete moves the edits into the current table, either
 * replacing it whole or merging, then locks the object as configured, which refuses most changes
 * until the next Change_Start. Cco_ReadAttribute and Cco_WriteAttribute give one byte layout per
 * attribute number, shared by Create and the Set and Get services, and nearly every change also
 * needs the stack to be idle.
 */
#include "objects/Cco.h"

#include "common/ByteReader.h"
#include "common/CipCodes.h"
#include "objects/Objects.h"
#include "router/MessageRouter.h"
#include "stack/EipStack.h"

namespace eip {

namespace {

// A variable part: its size field, then the bytes it announces.
bool ReadPart(CByteReader& r, std::size_t nBytes, std::vector<std::uint8_t>& out)
{
    // When fewer than nBytes remain, this returns false and leaves out unchanged, so a short part
    // never overwrites the earlier value; the caller has already read the size from the stream.
    auto part = r.Bytes(nBytes);
    if (!r.Ok()) {
        return false;
    }
    out.assign(part.begin(), part.end());
    return true;
}

// The five fields are read without checks in between; the caller tests the reader once afterwards,
// so a short buffer is caught after the last field.
void ReadDeviceId(CByteReader& r, std::uint16_t& wVendor, std::uint16_t& wType, std::uint16_t& wCode,
                  std::uint8_t& byMajor, std::uint8_t& byMinor)
{
    wVendor = r.U16();
    wType = r.U16();
    wCode = r.U16();
    byMajor = r.U8();
    byMinor = r.U8();
}

} // namespace

// Decodes one settable attribute from r into inst, returning false for attribute 1, for numbers
// outside 2..11, and when the data runs short. Attributes 6 and 8 carry a count of 16-bit units
// and a pad byte, so a count of 3 takes 6 bytes; 7, 9 and 10 carry a 16-bit byte count; 11 fills
// the whole fixed-size proxy array.
bool Cco_ReadAttribute(CByteReader& r, std::uint16_t wAttribute, CcoInstance& inst)
{
    switch (wAttribute) {
    case 2:
        inst.wFlags = r.U16();
        return r.Ok();
    case 3:
        ReadDeviceId(r, inst.wVendorId, inst.wDeviceType, inst.wProductCode, inst.byMajorRevision,
                     inst.byMinorRevision);
        return r.Ok();
    case 4:
        inst.dwCsDataIndex = r.U32();
        return r.Ok();
    case 5:
        inst.byTimeoutMultiplier = r.U8();
        inst.byTransport = r.U8();
        inst.dwOtRpi = r.U32();
        inst.wOtParams = r.U16();
        inst.dwToRpi = r.U32();
        inst.wToParams = r.U16();
        return r.Ok();
    case 6: {
        const std::uint8_t byWords = r.U8();
        r.U8();
        return r.Ok() && ReadPart(r, 2u * byWords, inst.path);
    }
    case 7: {
        const std::uint16_t wSize = r.U16();
        return r.Ok() && ReadPart(r, wSize, inst.config1);
    }
    case 8: {
        const std::uint8_t byChars = r.U8();
        r.U8();
        return r.Ok() && ReadPart(r, 2u * byChars, inst.name);
    }
    case 9: {
        inst.wMappingFormat = r.U16();
        const std::uint16_t wSize = r.U16();
        return r.Ok() && ReadPart(r, wSize, inst.mapping);
    }
    case 10: {
        const std::uint16_t wSize = r.U16();
        return r.Ok() && ReadPart(r, wSize, inst.config2);
    }
    case 11:
        return r.Copy(inst.proxy.data(), inst.proxy.size());
    default:
        return false;
    }
}

// Encodes one attribute in the layout Cco_ReadAttribute takes, plus attribute 1: general status, a
// pad byte and extended status. Unknown numbers write nothing, and overflow is not checked here;
// callers test the writer's Ok afterwards.
void Cco_WriteAttribute(CByteWriter& w, std::uint16_t wAttribute, const CcoInstance& inst)
{
    switch (wAttribute) {
    case 1:
        w.U8(inst.byGeneralStatus);
        w.U8(0);
        w.U16(inst.wExtendedStatus);
        break;
    case 2:
        w.U16(inst.wFlags);
        break;
    case 3:
        w.U16(inst.wVendorId);
        w.U16(inst.wDeviceType);
        w.U16(inst.wProductCode);
        w.U8(inst.byMajorRevision);
        w.U8(inst.byMinorRevision);
        break;
    case 4:
        w.U32(inst.dwCsDataIndex);
        break;
    case 5:
        w.U8(inst.byTimeoutMultiplier);
        w.U8(inst.byTransport);
        w.U32(inst.dwOtRpi);
        w.U16(inst.wOtParams);
        w.U32(inst.dwToRpi);
        w.U16(inst.wToParams);
        break;
    case 6:
        // The count is in 16-bit units, so an odd trailing byte is left out to keep count and
        // bytes in step: a 7-byte path is written as count 3 followed by 6 bytes.
        w.U8(static_cast<std::uint32_t>(inst.path.size() / 2));
        w.U8(0);
        w.Bytes(inst.path.data(), inst.path.size() & ~std::size_t{1});
        break;
    case 7:
        w.U16(static_cast<std::uint32_t>(inst.config1.size()));
        w.Bytes(inst.config1.data(), inst.config1.size());
        break;
    case 8:
        w.U8(static_cast<std::uint32_t>(inst.name.size() / 2));
        w.U8(0);
        w.Bytes(inst.name.data(), inst.name.size() & ~std::size_t{1});
        break;
    case 9:
        w.U16(inst.wMappingFormat);
        w.U16(static_cast<std::uint32_t>(inst.mapping.size()));
        w.Bytes(inst.mapping.data(), inst.mapping.size());
        break;
    case 10:
        w.U16(static_cast<std::uint32_t>(inst.config2.size()));
        w.Bytes(inst.config2.data(), inst.config2.size());
        break;
    case 11:
        w.Bytes(inst.proxy.data(), inst.proxy.size());
        break;
    default:
        break;
    }
}

// Clears both tables, the lock and both signatures, then registers the class with Service as its
// handler; the result is the registration's.
bool CCco::Init()
{
    for (auto& p : m_current) {
        p.reset();
    }
    for (auto& p : m_edit) {
        p.reset();
    }
    m_editState.fill(CCO_EDIT_NONE);
    m_eLock = CCO_LOCK_NONE;
    m_dwEditSignature = 0;
    m_dwPendingSignature = 0;
    m_dwChangeCountdownUs = 0;
    m_class = {2, 0, 0, 7, 3};
    return m_stack.Registry().Register(CLASS_CCO, true, &CCco::Service, CCO_MAX_INSTANCES, 0, &m_class);
}

// The lock state and the signatures are left as they are here; Init resets them.
void CCco::Exit()
{
    m_stack.Registry().Unregister(CLASS_CCO);
    for (auto& p : m_current) {
        p.reset();
    }
    for (auto& p : m_edit) {
        p.reset();
    }
    m_editState.fill(CCO_EDIT_NONE);
    m_dwChangeCountdownUs = 0;
}

// Instance numbers start at 1, so slot 0 of each table never holds an instance, and out-of-range
// numbers give null.
CcoInstance* CCco::Current(std::uint16_t wInstance)
{
    return wInstance >= 1 && wInstance <= CCO_MAX_INSTANCES ? m_current[wInstance].get() : nullptr;
}

bool CCco::Idle() const
{
    return m_stack.State().State() == STACK_IDLE;
}

// Recomputes the instance count and highest instance number from the current table: with instances
// 2 and 5 present, the count is 2 and the maximum is 5.
void CCco::UpdateCounts()
{
    std::uint16_t wCount = 0;
    std::uint16_t wMax = 0;
    for (std::uint16_t i = 1; i <= CCO_MAX_INSTANCES; ++i) {
        if (m_current[i]) {
            ++wCount;
            wMax = i;
        }
    }
    m_class.wNumInstances = wCount;
    m_class.wMaxInstance = wMax;
}

// Drops every pending edit and stops the countdown, leaving the object configured, so further
// edits need a new Change_Start.
void CCco::EndSession()
{
    for (std::uint16_t i = 0; i <= CCO_MAX_INSTANCES; ++i) {
        m_edit[i].reset();
        m_editState[i] = CCO_EDIT_NONE;
    }
    m_eLock = CCO_LOCK_CONFIGURED;
    m_dwChangeCountdownUs = 0;
}

// Runs the session countdown down by the elapsed step: 3000 us left and a 1000 us step leave 2000,
// and a step of 3000 or more ends it. If the stack is not idle at that moment, the countdown is
// still cleared and the session stays open until a Kick_Timer restarts it.
void CCco::TimerStep(std::uint32_t dwStepUs)
{
    if (m_dwChangeCountdownUs == 0) {
        return;
    }
    if (m_dwChangeCountdownUs > dwStepUs) {
        m_dwChangeCountdownUs -= dwStepUs;
        return;
    }
    m_dwChangeCountdownUs = 0;
    // A session nobody kept alive ends as by Restore: the edits are lost.
    if (m_eLock == CCO_LOCK_EDITING && Idle()) {
        EndSession();
    }
}

// This handler is static, so it reaches the object through the stack. Instance 0 addresses the
// class; any other number goes to InstanceService, which checks the range.
void CCco::Service(CEipStack& stack, MrRequest& req)
{
    CCco& cco = stack.Cco();
    if (!req.path.Has(EPATH_INSTANCE)) {
        req.SetStatus(CIP_PATH_SEGMENT_ERROR);
        return;
    }
    if (req.path.wInstance == 0) {
        cco.ClassService(req);
    } else {
        cco.InstanceService(req);
    }
}

void CCco::ClassService(MrRequest& req)
{
    const std::span<const std::uint8_t> data = req.requestData;
    switch (req.byService) {
    case CIP_GET_ATTRIBUTES_ALL: {
        CByteWriter w = req.ReplyWriter();
        w.U16(m_class.wRevision);
        // The revision stays 16 bits while both instance numbers are widened to 32. The last field
        // is the signature committed by Change_Complete, not the pending one.
        w.U32(m_class.wMaxInstance);
        w.U32(m_class.wNumInstances);
        w.U32(CCO_FORMAT_NUMBER);
        w.U32(m_dwEditSignature);
        req.nReplyLength = w.Pos();
        req.SetStatus(CIP_OK);
        return;
    }
    case CIP_GET_ATTRIBUTE_SINGLE:
        CObjectRegistry::ClassGetSingle(req, m_class);
        return;
    case CCO_CREATE:
        Create(req);
        return;
    case CCO_DELETE:
        if (!Idle()) {
            req.SetStatus(CIP_DEVICE_STATE_CONFLICT);
        } else if (m_eLock == CCO_LOCK_CONFIGURED) {
            req.SetStatus(CIP_OBJECT_STATE_CONFLICT);
        } else if (m_class.wMaxInstance == 0) {
            req.SetStatus(CIP_PATH_DESTINATION_UNKNOWN);
        } else {
            // Reached only when the current table holds an instance. Every slot with an edit copy
            // is marked deleted, whatever its state was; slots without one are untouched.
            for (std::uint16_t i = 1; i <= CCO_MAX_INSTANCES; ++i) {
                if (m_edit[i]) {
                    m_editState[i] = CCO_EDIT_DELETED;
                }
            }
            req.SetStatus(CIP_OK);
        }
        return;
    case CIP_SET_ATTRIBUTE_SINGLE:
        if (m_eLock == CCO_LOCK_CONFIGURED) {
            req.SetStatus(CIP_OBJECT_STATE_CONFLICT);
        } else if (RequireAttribute(req)) {
            // At class level only attribute 9 can be set, and it sets only the pending signature,
            // which Get_Attributes_All shows after a Change_Complete of type 0.
            if (req.path.wAttribute != 9) {
                req.SetStatus(CIP_ATTRIBUTE_NOT_SUPPORTED);
            } else if (data.size() < 4) {
                req.SetStatus(CIP_NOT_ENOUGH_DATA);
            } else {
                CByteReader r(data);
                m_dwPendingSignature = r.U32();
                req.SetStatus(CIP_OK);
            }
        }
        return;
    case CCO_RESTORE:
        if (!Idle()) {
            req.SetStatus(CIP_DEVICE_STATE_CONFLICT);
        } else if (m_eLock == CCO_LOCK_CONFIGURED) {
            req.SetStatus(CIP_OBJECT_STATE_CONFLICT);
        } else {
            // Class-level Restore discards the whole edit set and leaves the object configured.
            EndSession();
            req.SetStatus(CIP_OK);
        }
        return;
    case CCO_KICK_TIMER:
        // Only an open session has a timer to keep alive; elsewhere it would later end a session
        // that never started.
        if (m_eLock == CCO_LOCK_EDITING) {
            m_dwChangeCountdownUs = m_dwChangeTimeoutUs;
        }
        req.SetStatus(CIP_OK);
        return;
    case CCO_CHANGE_START:
        ChangeStart(req);
        return;
    case CCO_GET_STATUS:
        GetStatus(req);
        return;
    case CCO_CHANGE_COMPLETE:
        ChangeComplete(req);
        return;
    case CCO_AUDIT_CHANGES:
        if (m_eLock == CCO_LOCK_CONFIGURED) {
            req.SetStatus(CIP_OBJECT_STATE_CONFLICT);
        } else if (!Idle()) {
            req.SetStatus(CIP_DEVICE_STATE_CONFLICT);
        } else {
            req.SetStatus(CIP_OK); // the edit copy is already held whole
        }
        return;
    default:
        req.SetStatus(CIP_SERVICE_NOT_SUPPORTED);
        return;
    }
}

// Builds a new instance from a flags word, an entry count and that many attribute-number and value
// pairs, then stores it in the first edit slot whose state is none; copied, created, modified and
// deleted slots count as taken. Since only the configured lock refuses it, Create also works with
// no session open.
void CCco::Create(MrRequest& req)
{
    if (!Idle()) {
        req.SetStatus(CIP_DEVICE_STATE_CONFLICT);
        return;
    }
    if (req.requestData.size() < 4) {
        req.SetStatus(CIP_NOT_ENOUGH_DATA);
        return;
    }
    if (m_eLock == CCO_LOCK_CONFIGURED) {
        req.SetStatus(CIP_OBJECT_STATE_CONFLICT);
        return;
    }
    std::uint16_t wSlot = 0;
    for (std::uint16_t i = 1; i <= CCO_MAX_INSTANCES; ++i) {
        if (m_editState[i] == CCO_EDIT_NONE) {
            wSlot = i;
            break;
        }
    }
    if (wSlot == 0) {
        req.SetStatus(CIP_RESOURCE_UNAVAILABLE, 1);
        return;
    }
    auto pInst = std::make_unique<CcoInstance>();
    CByteReader r(req.requestData);
    pInst->wFlags = r.U16();
    // Only the low byte of the 16-bit count is used, so a count of 0x0102 reads two entries.
    const std::uint8_t byCount = static_cast<std::uint8_t>(r.U16());
    for (std::uint8_t n = 0; n < byCount; ++n) {
        // Fewer than two bytes left for the next attribute number means the list is shorter than
        // its count.
        if (r.Remaining() < 2) {
            req.SetStatus(CIP_MISSING_LIST_ENTRY);
            return;
        }
        const std::uint16_t wAttribute = r.U16();
        if (wAttribute == 0 || wAttribute > 11) {
            req.SetStatus(CIP_INVALID_PARAMETER_VALUE);
            return;
        }
        if (wAttribute == 1) {
            req.SetStatus(CIP_ATTRIBUTE_NOT_SETTABLE);
            return;
        }
        if (!Cco_ReadAttribute(r, wAttribute, *pInst)) {
            req.SetStatus(CIP_MISSING_LIST_ENTRY);
            return;
        }
    }
    // Only a complete Create leaves an instance behind.
    m_edit[wSlot] = std::move(pInst);
    m_editState[wSlot] = CCO_EDIT_CREATED;
    CByteWriter w = req.ReplyWriter();
    w.U16(wSlot);
    req.nReplyLength = w.Pos();
    req.SetStatus(CIP_OK);
}

// Opens a session from the unlocked or the configured state. Every current instance is copied into
// the edit table as copied, so later edits start from what is in force, and slot 0 is cleared as
// well.
void CCco::ChangeStart(MrRequest& req)
{
    if (m_eLock == CCO_LOCK_EDITING) {
        req.SetStatus(CIP_OBJECT_STATE_CONFLICT);
        return;
    }
    if (!Idle()) {
        req.SetStatus(CIP_DEVICE_STATE_CONFLICT);
        return;
    }
    for (std::uint16_t i = 0; i <= CCO_MAX_INSTANCES; ++i) {
        m_edit[i].reset();
        m_editState[i] = CCO_EDIT_NONE;
        if (i > 0 && m_current[i]) {
            m_edit[i] = std::make_unique<CcoInstance>(*m_current[i]);
            m_editState[i] = CCO_EDIT_COPIED;
        }
    }
    // The pending signature starts at the committed one, so a session that never sets it commits
    // the signature unchanged.
    m_dwPendingSignature = m_dwEditSignature;
    m_eLock = CCO_LOCK_EDITING;
    m_dwChangeCountdownUs = m_dwChangeTimeoutUs;
    req.SetStatus(CIP_OK);
}

// Type 0 replaces the current set: created, modified and copied instances become current, and
// every other current instance goes, including one never copied. Type 1 merges: deleted instances
// go, created and modified ones replace theirs, and copied or untouched slots keep the current
// instance. The unlocked state is accepted too; only the configured lock is refused.
void CCco::ChangeComplete(MrRequest& req)
{
    if (req.requestData.size() != 2) {
        req.SetStatus(CIP_NOT_ENOUGH_DATA);
        return;
    }
    // The type is little-endian, so bytes 01 00 give 1.
    const std::uint16_t wType = static_cast<std::uint16_t>(req.requestData[0] | (req.requestData[1] << 8));
    if (wType > 1) {
        req.SetStatus(CIP_INVALID_PARAMETER_VALUE);
        return;
    }
    if (m_eLock == CCO_LOCK_CONFIGURED) {
        req.SetStatus(CIP_OBJECT_STATE_CONFLICT);
        return;
    }
    if (!Idle()) {
        req.SetStatus(CIP_DEVICE_STATE_CONFLICT);
        return;
    }
    for (std::uint16_t i = 1; i <= CCO_MAX_INSTANCES; ++i) {
        const EN_CCO_EDIT eState = m_editState[i];
        if (wType == 0) {
            m_current[i].reset();
            if (eState == CCO_EDIT_CREATED || eState == CCO_EDIT_MODIFIED || eState == CCO_EDIT_COPIED) {
                m_current[i] = std::move(m_edit[i]);
            }
        } else if (eState == CCO_EDIT_DELETED) {
            m_current[i].reset();
        } else if (eState == CCO_EDIT_CREATED || eState == CCO_EDIT_MODIFIED) {
            m_current[i] = std::move(m_edit[i]);
        }
        m_edit[i].reset();
        m_editState[i] = CCO_EDIT_NONE;
    }
    // Only a full replace commits the pending signature.
    if (wType == 0) {
        m_dwEditSignature = m_dwPendingSignature;
    }
    UpdateCounts();
    m_eLock = CCO_LOCK_CONFIGURED;
    m_dwChangeCountdownUs = 0;
    m_stack.Identity_SetStatus(0xFFFF, 0x0074);
    req.SetStatus(CIP_OK);
}

// Lists the status of current instances from a 32-bit start number, where 0 means start from 1.
// The reply opens with a last-page word and an entry count, then gives each present instance's
// 32-bit number, general status, a pad byte and extended status. The word becomes 0 only when
// another present instance lies beyond a full page. Example: start 3 with instances 2, 3 and 7
// gives entries 3 and 7 and the word 1, if a page holds two.
void CCco::GetStatus(MrRequest& req)
{
    if (req.requestData.size() < 4) {
        req.SetStatus(CIP_NOT_ENOUGH_DATA);
        return;
    }
    CByteReader r(req.requestData);
    const std::uint32_t dwStart = r.U32();
    if (dwStart >= CCO_MAX_INSTANCES + 1u) {
        req.SetStatus(CIP_INVALID_PARAMETER_VALUE);
        return;
    }
    CByteWriter w = req.ReplyWriter();
    w.U16(1); // patched to 0 when more follow
    w.U16(0);
    std::uint16_t wCount = 0;
    bool bMore = false;
    for (std::uint32_t i = dwStart == 0 ? 1 : dwStart; i <= CCO_MAX_INSTANCES; ++i) {
        const CcoInstance* p = m_current[i].get();
        if (p == nullptr) {
            continue;
        }
        if (wCount == CCO_STATUS_ENTRIES_PER_REPLY) {
            bMore = true;
            break;
        }
        w.U32(i);
        w.U8(p->byGeneralStatus);
        w.U8(0);
        w.U16(p->wExtendedStatus);
        ++wCount;
    }
    w.PatchU16(0, bMore ? 0 : 1);
    w.PatchU16(2, wCount);
    req.nReplyLength = w.Pos();
    req.SetStatus(CIP_OK);
}

// Attribute 1 comes first, then the settable attributes in the order Set_Attributes_All reads
// them, so the rest of the reply has the layout that service takes.
void CCco::GetAttributesAll(MrRequest& req, const CcoInstance& inst)
{
    CByteWriter w = req.ReplyWriter();
    Cco_WriteAttribute(w, 1, inst);
    for (std::uint16_t wAttribute : CCO_SET_ALL_ORDER) {
        Cco_WriteAttribute(w, wAttribute, inst);
    }
    if (!w.Ok()) {
        req.SetStatus(CIP_REPLY_DATA_TOO_LARGE);
        return;
    }
    req.nReplyLength = w.Pos();
    req.SetStatus(CIP_OK);
}

// The whole body is parsed into a fresh instance before any state check, so short data reports too
// little data even when locked or busy, and a failed parse leaves the edit copy untouched.
void CCco::SetAttributesAll(MrRequest& req, std::uint16_t wInstance)
{
    CcoInstance inst;
    CByteReader r(req.requestData);
    bool bFits = req.requestData.size() >= CCO_SET_ALL_MIN;
    for (std::uint16_t wAttribute : CCO_SET_ALL_ORDER) {
        bFits = bFits && Cco_ReadAttribute(r, wAttribute, inst);
    }
    if (!bFits) {
        req.SetStatus(CIP_NOT_ENOUGH_DATA);
        return;
    }
    if (m_eLock == CCO_LOCK_CONFIGURED) {
        req.SetStatus(CIP_OBJECT_STATE_CONFLICT);
        return;
    }
    if (!Idle()) {
        req.SetStatus(CIP_DEVICE_STATE_CONFLICT);
        return;
    }
    CcoInstance* pEdit = m_edit[wInstance].get();
    if (pEdit == nullptr || m_editState[wInstance] == CCO_EDIT_DELETED) {
        req.SetStatus(CIP_PATH_DESTINATION_UNKNOWN);
        return;
    }
    // Attribute 1 is not part of the body, so the status fields are carried over from the edit
    // copy.
    inst.byGeneralStatus = pEdit->byGeneralStatus;
    inst.wExtendedStatus = pEdit->wExtendedStatus;
    *pEdit = std::move(inst);
    // A created instance also becomes modified here; Change_Complete treats both states alike.
    m_editState[wInstance] = CCO_EDIT_MODIFIED;
    req.SetStatus(CIP_OK);
}

// Get services read the current instance, so edits stay out of their replies until
// Change_Complete, while changes go to the edit copy. bInRange guards every index into the tables.
void CCco::InstanceService(MrRequest& req)
{
    const std::uint16_t wInstance = req.path.wInstance;
    const bool bInRange = wInstance <= CCO_MAX_INSTANCES;
    CcoInstance* pCurrent = bInRange ? m_current[wInstance].get() : nullptr;
    switch (req.byService) {
    case CIP_GET_ATTRIBUTES_ALL:
        if (pCurrent == nullptr) {
            req.SetStatus(CIP_PATH_DESTINATION_UNKNOWN);
        } else {
            GetAttributesAll(req, *pCurrent);
        }
        return;
    case CCO_SET_ATTRIBUTES_ALL:
        if (!bInRange) {
            req.SetStatus(CIP_PATH_DESTINATION_UNKNOWN);
        } else {
            SetAttributesAll(req, wInstance);
        }
        return;
    case CCO_DELETE:
        if (!Idle()) {
            req.SetStatus(CIP_DEVICE_STATE_CONFLICT);
        } else if (m_eLock == CCO_LOCK_CONFIGURED) {
            req.SetStatus(CIP_OBJECT_STATE_CONFLICT);
        } else if (!bInRange || !m_edit[wInstance]) {
            req.SetStatus(CIP_PATH_DESTINATION_UNKNOWN);
        } else {
            m_editState[wInstance] = CCO_EDIT_DELETED;
            req.SetStatus(CIP_OK);
        }
        return;
    case CIP_GET_ATTRIBUTE_SINGLE: {
        if (pCurrent == nullptr) {
            req.SetStatus(CIP_PATH_DESTINATION_UNKNOWN);
            return;
        }
        if (!RequireAttribute(req)) {
            return;
        }
        if (req.path.wAttribute < 1 || req.path.wAttribute > 11) {
            req.SetStatus(CIP_ATTRIBUTE_NOT_SUPPORTED);
            return;
        }
        CByteWriter w = req.ReplyWriter();
        Cco_WriteAttribute(w, req.path.wAttribute, *pCurrent);
        if (!w.Ok()) {
            req.SetStatus(CIP_REPLY_DATA_TOO_LARGE);
            return;
        }
        req.nReplyLength = w.Pos();
        req.SetStatus(CIP_OK);
        return;
    }
    case CCO_RESTORE:
        if (!Idle()) {
            req.SetStatus(CIP_DEVICE_STATE_CONFLICT);
        } else if (m_eLock == CCO_LOCK_CONFIGURED) {
            req.SetStatus(CIP_OBJECT_STATE_CONFLICT);
        } else if (pCurrent == nullptr) {
            req.SetStatus(CIP_PATH_DESTINATION_UNKNOWN);
        } else {
            // Instance-level Restore discards this instance's edits by copying the current
            // instance again. It needs a current instance, so an instance made only by Create
            // cannot be restored this way.
            m_edit[wInstance] = std::make_unique<CcoInstance>(*pCurrent);
            m_editState[wInstance] = CCO_EDIT_COPIED;
            req.SetStatus(CIP_OK);
        }
        return;
    // Needs an edit copy of the instance, but restarts the countdown only during a session; for an
    // edit made by Create outside a session it answers success without starting a countdown.
    case CCO_KICK_TIMER:
        if (m_eLock == CCO_LOCK_CONFIGURED) {
            req.SetStatus(CIP_OBJECT_STATE_CONFLICT);
        } else if (!bInRange || !m_edit[wInstance]) {
            req.SetStatus(CIP_PATH_DESTINATION_UNKNOWN);
        } else {
            if (m_eLock == CCO_LOCK_EDITING) {
                m_dwChangeCountdownUs = m_dwChangeTimeoutUs;
            }
            req.SetStatus(CIP_OK);
        }
        return;
    case CIP_FORWARD_OPEN:
        // The notification of a peer's Forward_Open naming the CCO: refused.
        req.SetStatus(CIP_SERVICE_NOT_SUPPORTED);
        return;
    default:
        req.SetStatus(CIP_SERVICE_NOT_SUPPORTED);
        return;
    }
}

} // namespace eip
