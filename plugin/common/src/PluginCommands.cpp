#include "common/PluginCommands.h"

namespace {

struct ST_COMMAND_KEY
{
    UINT nId;
    const char* pszKey;
    bool bFromRoot;
};

const ST_COMMAND_KEY kCommandKeys[] = {
    {ID_CMD_CUT, "SYS_CMD_CUT", false},
    {ID_CMD_COPY, "SYS_CMD_COPY", false},
    {ID_CMD_PASTE, "SYS_CMD_PASTE", false},
    {ID_CMD_DELETE, "SYS_CMD_DELETE", false},
    {ID_CMD_ADD, "SYS_CMD_ADD", true},
    {ID_CMD_OPTION, "SYS_CMD_OPTION", true},
    {ID_CMD_DIAGNOSTIC, "SYS_CMD_DIAGNOSTIC", true},
    {ID_CMD_DUPLICATE, "SYS_CMD_DUPLICATE", false},
    {ID_CMD_MESSAGING, "SYS_CMD_MESSAGING", true},
    {ID_CMD_INSERT, "SYS_CMD_INSERT", false},
    {ID_CMD_GO_ONLINE, "SYS_CMD_GO_ONLINE", true},
    {ID_CMD_GO_OFFLINE, "SYS_CMD_GO_OFFLINE", true},
    {ID_CMD_GO_DOWNLOAD, "SYS_CMD_GO_DOWNLOAD", true},
    {ID_CMD_ADD_MODULE, "SYS_CMD_ADD_MODULE", false},
    {ID_CMD_FIND, "SYS_CMD_FIND", false},
    {ID_CMD_UPLOAD, "SYS_CMD_UPLOAD", true},
    {ID_CMD_IMPORT, "SYS_CMD_IMPORT", true},
    {ID_CMD_ONLINE, "SYS_CMD_ONLINE", true},
};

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

bool IsRootCommand(UINT nId)
{
    const ST_COMMAND_KEY* pEntry = Find(nId);
    return pEntry != nullptr && pEntry->bFromRoot;
}
