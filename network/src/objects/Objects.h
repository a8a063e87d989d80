// The handlers of the CIP objects the stack serves, and their data.
#pragma once

#include "objects/ObjectRegistry.h"

#include <cstdint>

namespace eip {

class CEipStack;
struct MrRequest;

enum EN_OBJECT_TARGET { TARGET_NONE, TARGET_CLASS, TARGET_INSTANCE };

// The handler conventions: no instance in the path 0x04, instance 0 the class, an
// instance that does not exist 0x05 (TARGET_NONE with the status set).
EN_OBJECT_TARGET ResolveTarget(MrRequest& req);
// For objects whose class serves the common class services (0x08 for any other): answers a
// request to the class or one that reaches no instance, and is true when an instance is to serve it.
bool ServeClassOrFindInstance(MrRequest& req, const ClassAttributes& cls);
// Get/Set_Attribute_Single need an attribute in the path (0x04 otherwise).
bool RequireAttribute(MrRequest& req);

void Identity_Service(CEipStack& stack, MrRequest& req);
void MrObject_Service(CEipStack& stack, MrRequest& req);
void Assembly_Service(CEipStack& stack, MrRequest& req);
void TcpIp_Service(CEipStack& stack, MrRequest& req);
void EthLink_Service(CEipStack& stack, MrRequest& req);

// The offsets of the TCP/IP block (154 bytes) kept by the port.
enum EN_TCPIP_BLOCK : std::size_t {
    TCPIP_STATUS = 0,
    TCPIP_CAPABILITY = 4,
    TCPIP_CONTROL = 8,
    TCPIP_PATH_SIZE = 12,
    TCPIP_PATH = 14,
    TCPIP_IFCONFIG = 18, // 70 bytes: five addresses, domain name length and 48 characters
    TCPIP_IFCONFIG_SIZE = 70,
    TCPIP_DOMAIN_LENGTH = 38,
    TCPIP_DOMAIN = 40,
    TCPIP_DOMAIN_MAX = 48,
    TCPIP_HOSTNAME_LENGTH = 88,
    TCPIP_HOSTNAME = 90,
    TCPIP_HOSTNAME_MAX = 64,
};

} // namespace eip
