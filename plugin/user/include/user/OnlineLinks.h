// The link windows of the network tree's online action sheet, registered by
// their titles: "Link Ping", "Link OnlinePortConfiguration" and
// "Link Online EIP Action".
#pragma once

#include "platform/Types.h"

BOOL RegisterOnlineLinkClasses();
