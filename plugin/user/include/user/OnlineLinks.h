// The link windows of the network tree's online action sheet, registered by
// their titles: "Link Ping", "Link OnlinePortConfiguration" and
// "Link Online EIP Action".
#pragma once

#include "platform/Types.h"

class CAppParamGroup;

BOOL RegisterOnlineLinkClasses();

// The shipped port settings group SYS_CONST\ONLINE_ADDRESS: the library
// window's, else the configuration window's; null when neither has it.
CAppParamGroup* FindShippedOnlineAddress();
// Gives a device node its own copy of the shipped port settings group, under
// "ONLINE_ADDRESS" and never listed, when it has none; the node's group or null.
CAppParamGroup* AddOnlineAddressGroup(CAppParamGroup* pNode);
