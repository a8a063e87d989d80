// What the tree commands open for a node: the node's kind, the expert mode,
// the driver's online state and the diagnostic mode choose the sheet and its
// pages; the sheet runs with an undo image of the node that Cancel puts back.
// InstallNodeSheets makes these the handlers of CNodeProperties.
#pragma once

#include "common/LinkSeams.h"

#include <functional>

class CAppCtrlTreeViewNode;
class CNextPrevSheet;

class CNodeSheets
{
public:
    // 1 OK, 2 Cancel (also: no sheet), 500 Previous, 501 Next. nChassis 1
    // makes a device's sheet refuse OK until its chassis page was shown.
    static UINT ShowNodeSheet(CNodeProperties& properties, CAppParamGroup** ppNode, CAppResources* pResources,
                              int nChassis, HTREEITEM* phNext, HTREEITEM* phPrevious);
    // The sheet through which modules are added to a device's chassis.
    static UINT ShowChassisSheet(CNodeProperties& properties, CAppParamGroup* pDevice, CAppResources* pResources);
    static BOOL HasPropertySheet(CAppParam* pNode);
    static BOOL HasDiagnosticPage(CAppParam* pNode);
    static BOOL HasConfiguredConnection(CAppParamGroup* pNode);
    // Runs the sheet over an undo image of the node; on Cancel the node is
    // found again by its path (null when gone) and restored.
    static UINT RunSheet(CAppParamGroup** ppNode, CNextPrevSheet& sheet);
    // Moves the item to the first sibling, from itself on in the direction,
    // whose node has a sheet; null when none.
    static void FindSheetNode(CAppCtrlTreeViewNode* pTreeNode, HTREEITEM& hItem, BOOL bForward);

    // Tests run the built sheet through this instead of its modal loop.
    using SheetRunner = std::function<INT_PTR(CNextPrevSheet& sheet)>;
    static SheetRunner SetSheetRunner(SheetRunner runner);
    // Tests answer whether the driver is online; an empty function asks the driver.
    using OnlineQuery = std::function<BOOL()>;
    static OnlineQuery SetOnlineQuery(OnlineQuery query);
    // The driver's online state, or the tests' answer; the pages ask it too.
    static BOOL IsDriverOnline();
};

// Installs CNodeSheets as the node sheets of the link windows.
void InstallNodeSheets();
