/*
 * Keeps a fixed table of class records, each with its handler, attributes and instances, plus the
 * order the classes registered in. Init must run first: it makes MAX_CLASSES free records (class
 * code 0), and the table is not resized again before Exit, so record pointers stay valid. Register
 * claims a free record and Unregister clears it back to free. CreateInstance and DeleteInstance
 * add and remove zeroed instance data inside a record and keep the class's instance count current.
 * The static class services answer class-level attribute requests for any class.
 */
#include "objects/ObjectRegistry.h"

#include "common/CipCodes.h"
#include "router/MessageRouter.h"

#include <algorithm>

namespace eip {

void CObjectRegistry::Init()
{
    m_classes.clear();
    m_classes.resize(MAX_CLASSES);
    m_order.clear();
    m_order.reserve(MAX_CLASSES);
}

void CObjectRegistry::Exit()
{
    // Unregister erases from m_order, so the loop walks a copy. Reverse order undoes the latest
    // registration first.
    auto order = m_order;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Unregister(*it);
    }
    m_classes.clear();
    m_order.clear();
}

ClassRecord* CObjectRegistry::FindMutable(std::uint16_t wClass)
{
    // Code 0 marks a free record, so it must never match one.
    if (wClass == 0) {
        return nullptr;
    }
    for (auto& c : m_classes) {
        if (c.wClassCode == wClass) {
            return &c;
        }
    }
    return nullptr;
}

const ClassRecord* CObjectRegistry::Find(std::uint16_t wClass) const
{
    return const_cast<CObjectRegistry*>(this)->FindMutable(wClass);
}

std::size_t CObjectRegistry::Count() const
{
    return m_order.size();
}

bool CObjectRegistry::Register(std::uint16_t wClass, bool bConnectionTarget, ObjectHandler handler,
                               std::uint16_t wMaxInstances, std::uint16_t wInstanceSize, ClassAttributes* pClassData,
                               void* pExtra)
{
    if (wClass == 0 || FindMutable(wClass) != nullptr) {
        return false;
    }
    auto it = std::find_if(m_classes.begin(), m_classes.end(), [](const ClassRecord& c) { return c.wClassCode == 0; });
    if (it == m_classes.end()) {
        return false;
    }
    // If reserving the instance room throws, the slot stays free, because no field has been set
    // yet.
    try {
        it->instances.clear();
        it->instances.reserve(wMaxInstances);
    } catch (...) {
        return false;
    }
    it->wClassCode = wClass;
    it->bConnectionTarget = bConnectionTarget;
    it->handler = handler;
    it->wMaxInstances = wMaxInstances;
    it->wInstanceSize = wInstanceSize;
    it->pClassData = pClassData;
    it->pExtraData = pExtra;
    m_order.push_back(wClass);
    return true;
}

bool CObjectRegistry::Unregister(std::uint16_t wClass)
{
    ClassRecord* p = FindMutable(wClass);
    if (p == nullptr) {
        return false;
    }
    *p = ClassRecord{};
    m_order.erase(std::remove(m_order.begin(), m_order.end(), wClass), m_order.end());
    return true;
}

ObjectHandler CObjectRegistry::Handler(std::uint16_t wClass) const
{
    const ClassRecord* p = Find(wClass);
    return p != nullptr ? p->handler : nullptr;
}

bool CObjectRegistry::IsConnectionTarget(std::uint16_t wClass) const
{
    const ClassRecord* p = Find(wClass);
    return p != nullptr && p->bConnectionTarget;
}

void* CObjectRegistry::CreateInstance(std::uint16_t wClass, std::uint16_t wInstance)
{
    ClassRecord* p = FindMutable(wClass);
    // Refused cases: an unknown class, instance 0 (the class itself), a full class, or a number
    // already in use. With wMaxInstances 0, no instance can ever be made.
    if (p == nullptr || wInstance == 0 || p->instances.size() >= p->wMaxInstances ||
        FindInstance(wClass, wInstance) != nullptr) {
        return nullptr;
    }
    ClassRecord::ST_INSTANCE inst;
    inst.wNumber = wInstance;
    // At least one byte, so an instance without data still has an address.
    inst.data = std::make_unique<std::uint8_t[]>(std::max<std::size_t>(p->wInstanceSize, 1));
    void* pData = inst.data.get();
    p->instances.push_back(std::move(inst));
    // For example, with two instances already held, the new one sets wNumInstances to 3.
    if (p->pClassData != nullptr) {
        p->pClassData->wNumInstances = static_cast<std::uint16_t>(p->instances.size());
    }
    return pData;
}

void* CObjectRegistry::FindInstance(std::uint16_t wClass, std::uint16_t wInstance) const
{
    const ClassRecord* p = Find(wClass);
    if (p == nullptr) {
        return nullptr;
    }
    for (const auto& inst : p->instances) {
        if (inst.wNumber == wInstance) {
            return inst.data.get();
        }
    }
    return nullptr;
}

bool CObjectRegistry::DeleteInstance(std::uint16_t wClass, std::uint16_t wInstance)
{
    ClassRecord* p = FindMutable(wClass);
    if (p == nullptr) {
        return false;
    }
    auto it = std::find_if(p->instances.begin(), p->instances.end(),
                           [wInstance](const ClassRecord::ST_INSTANCE& i) { return i.wNumber == wInstance; });
    if (it == p->instances.end()) {
        return false;
    }
    // The erase frees that instance's data, so a pointer returned for it earlier must no longer be
    // used.
    p->instances.erase(it);
    if (p->pClassData != nullptr) {
        p->pClassData->wNumInstances = static_cast<std::uint16_t>(p->instances.size());
    }
    return true;
}

std::vector<std::uint16_t> CObjectRegistry::Registered() const
{
    return m_order;
}

void CObjectRegistry::ClassGetAll(MrRequest& req, const ClassAttributes& attr)
{
    CByteWriter w = req.ReplyWriter();
    // Four bytes: the revision, then the max instance, each as a 16-bit value.
    w.U16(attr.wRevision);
    w.U16(attr.wMaxInstance);
    req.nReplyLength = w.Pos();
    req.SetStatus(CIP_OK);
}

void CObjectRegistry::ClassGetSingle(MrRequest& req, const ClassAttributes& attr)
{
    if (!req.path.Has(EPATH_ATTRIBUTE)) {
        req.SetStatus(CIP_PATH_SEGMENT_ERROR);
        return;
    }
    CByteWriter w = req.ReplyWriter();
    // Only attributes 1 and 2 exist at class level; any other gets Attribute Not Supported.
    switch (req.path.wAttribute) {
    case 1:
        w.U16(attr.wRevision);
        break;
    case 2:
        w.U16(attr.wMaxInstance);
        break;
    default:
        req.SetStatus(CIP_ATTRIBUTE_NOT_SUPPORTED);
        return;
    }
    req.nReplyLength = w.Pos();
    req.SetStatus(CIP_OK);
}

bool CObjectRegistry::ClassCommon(MrRequest& req, const ClassAttributes& attr)
{
    switch (req.byService) {
    case CIP_GET_ATTRIBUTES_ALL:
        ClassGetAll(req, attr);
        // True means the request has been answered, even when ClassGetSingle set an error status.
        return true;
    case CIP_GET_ATTRIBUTE_SINGLE:
        ClassGetSingle(req, attr);
        return true;
    default:
        return false;
    }
}

} // namespace eip
