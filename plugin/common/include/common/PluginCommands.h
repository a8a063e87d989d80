// The ids of the tree commands and the profile keys that name the rule of each.
// 20000 to 20100 are shared with the program's channel tree; the ids from
// 0xFFFF0000 travel only between the plug-in's entry points and its windows.
#pragma once

#include "platform/String.h"

enum EN_COMMAND_ID : UINT {
    ID_CMD_CUT = 20000,
    ID_CMD_COPY = 20001,
    ID_CMD_PASTE = 20002,
    ID_CMD_DELETE = 20003,
    ID_CMD_ADD = 20004,
    ID_CMD_PROPERTIES = 20005, // answered by the window itself, no rule key
    ID_CMD_OPTION = 20006,
    ID_CMD_DIAGNOSTIC = 20009,
    ID_CMD_DUPLICATE = 20010,
    ID_CMD_MESSAGING = 20011,
    ID_CMD_INSERT = 20012,
    ID_CMD_GO_ONLINE = 20014,
    ID_CMD_GO_OFFLINE = 20015,
    ID_CMD_GO_DOWNLOAD = 20016,
    ID_CMD_ADD_MODULE = 20050,
    ID_CMD_SORT_OPTIONS = 0xFFFF0000, // available when the window has more than one sort option
    ID_CMD_FIND = 0xFFFF0002,
    ID_CMD_UPLOAD = 0xFFFF0003,       // network detection
    ID_CMD_IMPORT = 0xFFFF0004,
    ID_CMD_ONLINE = 0xFFFF0005,
};

// The rule key of the id ("SYS_CMD_..."), empty for an id without one.
CString GetCommandKey(UINT nId);
// Whether the rule of the id is taken from the window's root rather than from
// the selected node.

// The availability arrays of the library and network trees, in slot order.
constexpr UINT kEquipListCommandSlots[6] = {ID_CMD_ADD,  ID_CMD_DELETE, ID_CMD_SORT_OPTIONS,
                                            ID_CMD_FIND, ID_CMD_COPY,   ID_CMD_PROPERTIES};
constexpr UINT kNetConfigCommandSlots[5] = {ID_CMD_COPY, ID_CMD_UPLOAD, ID_CMD_PROPERTIES, ID_CMD_IMPORT,
                                            ID_CMD_ONLINE};
