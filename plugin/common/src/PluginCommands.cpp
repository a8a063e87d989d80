/*
 * Turns a command id into its "SYS_CMD_" key by a linear search of a fixed table. An id that is
 * not in the table gives an empty string.
 */
#include "common/PluginCommands.h"

namespace {

struct ST_COMMAND_KEY
{
    UINT nId;
    const char* pszKey;
};

// There are 18 pairs. Ids used elsewhere but absent here, such as ID_CMD_PROPERTIES, get an empty
// key.
const ST_COMMAND_KEY kCommandKeys[] = {
    {ID_CMD_CUT, "SYS_CMD_CUT"},
    {ID_CMD_COPY, "SYS_CMD_COPY"},
    {ID_CMD_PASTE, "SYS_CMD_PASTE"},
    {ID_CMD_DELETE, "SYS_CMD_DELETE"},
    {ID_CMD_ADD, "SYS_CMD_ADD"},
    {ID_CMD_OPTION, "SYS_CMD_OPTION"},
    {ID_CMD_DIAGNOSTIC, "SYS_CMD_DIAGNOSTIC"},
    {ID_CMD_DUPLICATE, "SYS_CMD_DUPLICATE"},
    {ID_CMD_MESSAGING, "SYS_CMD_MESSAGING"},
    {ID_CMD_INSERT, "SYS_CMD_INSERT"},
    {ID_CMD_GO_ONLINE, "SYS_CMD_GO_ONLINE"},
    {ID_CMD_GO_OFFLINE, "SYS_CMD_GO_OFFLINE"},
    {ID_CMD_GO_DOWNLOAD, "SYS_CMD_GO_DOWNLOAD"},
    {ID_CMD_ADD_MODULE, "SYS_CMD_ADD_MODULE"},
    {ID_CMD_FIND, "SYS_CMD_FIND"},
    {ID_CMD_UPLOAD, "SYS_CMD_UPLOAD"},
    {ID_CMD_IMPORT, "SYS_CMD_IMPORT"},
    {ID_CMD_ONLINE, "SYS_CMD_ONLINE"},
};

// If an id were listed twice, the first entry would win.
const ST_COMMAND_KEY* Find(UINT nId)
{
    for (const ST_COMMAND_KEY& entry : kCommandKeys)
        if (entry.nId == nId)
            return &entry;
    return nullptr;
}

} // namespace

CString GetCommandKey(UINT nId)
{
    const ST_COMMAND_KEY* pEntry = Find(nId);
    return pEntry != nullptr ? CString(pEntry->pszKey) : CString();
}

