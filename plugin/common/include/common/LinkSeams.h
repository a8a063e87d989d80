// What the link windows call of parts that are built elsewhere: the node
// sheets of the device editors, the channel capacity check, a chassis's
// modules by slot, the channel's diagnostic flag and the listing writer. Each
// has a plain default here; the code that owns it, or a test, installs its own.
#pragma once

#include "platform/Collections.h"
#include "platform/String.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Messages.h"

#include <functional>

class CAppParam;
class CAppParamGroup;
class CAppCtrlTreeViewNode;
class CAppResources;
class CFile;

// Builds and runs one node's property sheet. One object serves a whole
// Properties command, so that a Previous/Next walk keeps the sheet's place.
class CNodeProperties
{
public:
    struct ST_HANDLERS
    {
        std::function<UINT(CNodeProperties& properties, CAppParamGroup** ppNode, CAppResources* pResources,
                           int nMode, HTREEITEM* phNext, HTREEITEM* phPrevious)>
            showNodeSheet;
        std::function<UINT(CNodeProperties& properties, CAppParamGroup* pDevice, CAppResources* pResources)>
            showChassisSheet;
    };
    // Returns the handlers installed before.
    static ST_HANDLERS SetHandlers(ST_HANDLERS handlers);

    CNodeProperties() = default;
    // The tree whose items the next and previous items are (for modules).
    explicit CNodeProperties(CAppCtrlTreeViewNode* pTreeNode) : m_pTreeNode(pTreeNode) {}
    CAppCtrlTreeViewNode* GetTreeNode() const { return m_pTreeNode; }

    // TRUE for anything but a module ("GRP_MODULE"); a module only with a file
    // name and equal "MULTIPLE_SLOT" and "CONNECTING_SLOT".
    BOOL IsMultiSlotModule(CAppParam* pNode);
    UINT ShowChassisSheet(CAppParamGroup* pDevice, CAppResources* pResources);
    // 1 OK, 2 Cancel, 500 Previous, 501 Next. Without a handler: the
    // resources' own sheet of the node.
    UINT ShowNodeSheet(CAppParamGroup** ppNode, CAppResources* pResources, int nMode, HTREEITEM* phNext,
                       HTREEITEM* phPrevious);

    // The last sheet's window rectangle (screen) and active tab.
    BOOL m_bRectValid = FALSE;
    CRect m_rcWindow;
    int m_nActivePage = 0;

private:
    CAppCtrlTreeViewNode* m_pTreeNode = nullptr;
};

struct ST_LINK_SEAMS
{
    // The channel's totals against its limits (1 within them); default 1.
    std::function<int(int nMode)> checkChannelCapacity;
    // A chassis's module groups by slot (null for an empty slot); default none.
    std::function<void(CAppParamGroup* pChassis, CPtrArray& arrModules)> getModulesBySlot;
};
// Returns the seams installed before.
ST_LINK_SEAMS SetLinkSeams(ST_LINK_SEAMS seams);

int CheckChannelCapacity(int nMode);
void GetModulesBySlot(CAppParamGroup* pChassis, CPtrArray& arrModules);

// The channel is in diagnostic mode: 1 while the diagnostic polling runs (set
// and cleared by the diagnostic export).
extern BOOL g_bDiagMode;
void SetDiagnosticMode(BOOL bDiagnostic);
BOOL IsDiagnosticMode();
