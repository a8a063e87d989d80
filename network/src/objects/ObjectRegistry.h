// The object registry: every CIP class the stack serves, its handler and its instances.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace eip {

class CEipStack;
struct MrRequest;

using ObjectHandler = void (*)(CEipStack& stack, MrRequest& req);

inline constexpr std::size_t MAX_CLASSES = 32;

enum EN_CIP_CLASS : std::uint16_t {
    CLASS_IDENTITY = 0x01,
    CLASS_MESSAGE_ROUTER = 0x02,
    CLASS_ASSEMBLY = 0x04,
    CLASS_CONNECTION_MANAGER = 0x06,
    CLASS_CCO = 0xF3,
    CLASS_TCPIP = 0xF5,
    CLASS_ETHERNET_LINK = 0xF6,
};

struct ClassAttributes {
    std::uint16_t wRevision = 0;
    std::uint16_t wMaxInstance = 0;
    std::uint16_t wNumInstances = 0;
    std::uint16_t wHighestClassAttribute = 0;
    std::uint16_t wHighestInstanceAttribute = 0;
};

struct ClassRecord {
    std::uint16_t wClassCode = 0; // 0: free
    bool bConnectionTarget = false;
    ObjectHandler handler = nullptr;
    std::uint16_t wMaxInstances = 0;
    std::uint16_t wInstanceSize = 0;
    ClassAttributes* pClassData = nullptr;
    void* pExtraData = nullptr;
    // Instances: number and zeroed data of wInstanceSize bytes; room for wMaxInstances.
    struct ST_INSTANCE {
        std::uint16_t wNumber = 0;
        std::unique_ptr<std::uint8_t[]> data;
    };
    std::vector<ST_INSTANCE> instances;
};

class CObjectRegistry {
public:
    void Init();
    void Exit();

    bool Register(std::uint16_t wClass, bool bConnectionTarget, ObjectHandler handler, std::uint16_t wMaxInstances,
                  std::uint16_t wInstanceSize, ClassAttributes* pClassData, void* pExtra = nullptr);
    bool Unregister(std::uint16_t wClass);
    ObjectHandler Handler(std::uint16_t wClass) const;
    bool IsConnectionTarget(std::uint16_t wClass) const;
    const ClassRecord* Find(std::uint16_t wClass) const;
    std::size_t Count() const;

    void* CreateInstance(std::uint16_t wClass, std::uint16_t wInstance);
    void* FindInstance(std::uint16_t wClass, std::uint16_t wInstance) const;
    bool DeleteInstance(std::uint16_t wClass, std::uint16_t wInstance);
    // Classes in the order they registered, so they can be unregistered in reverse.
    std::vector<std::uint16_t> Registered() const;

    // Class-level Get_Attributes_All (revision, max instance) and Get_Attribute_Single
    // (attribute 1 or 2) shared by the classes.
    static void ClassGetAll(MrRequest& req, const ClassAttributes& attr);
    static void ClassGetSingle(MrRequest& req, const ClassAttributes& attr);
    // The class-level services every class here serves; false when the service is another.
    static bool ClassCommon(MrRequest& req, const ClassAttributes& attr);

private:
    ClassRecord* FindMutable(std::uint16_t wClass);

    std::vector<ClassRecord> m_classes;
    std::vector<std::uint16_t> m_order;
};

} // namespace eip
