/*
 * Routes node property sheets and a few link helpers through replaceable handler sets, falling
 * back to a built-in default when a handler is empty. Both sets live in function-local statics,
 * created at first call. Each setter swaps in a whole new set and returns the old one, so a caller
 * can restore it afterwards. The file also holds the process-wide diagnostic-mode flag.
 */
#include "common/LinkSeams.h"

#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"

namespace {

CNodeProperties::ST_HANDLERS& NodeHandlers()
{
    static CNodeProperties::ST_HANDLERS s_handlers;
    return s_handlers;
}

ST_LINK_SEAMS& Seams()
{
    static ST_LINK_SEAMS s_seams;
    return s_seams;
}

} // namespace

BOOL g_bDiagMode = FALSE;

CNodeProperties::ST_HANDLERS CNodeProperties::SetHandlers(ST_HANDLERS handlers)
{
    // The old set is copied out before the move so it can be returned for restoring.
    ST_HANDLERS previous = NodeHandlers();
    NodeHandlers() = std::move(handlers);
    return previous;
}

// Null gives FALSE, and any node whose alias is not GRP_MODULE gives TRUE. A module counts only if
// it names an INF file and both slot values can be read and are equal, e.g. MULTIPLE_SLOT "2" and
// CONNECTING_SLOT "2" gives TRUE.
BOOL CNodeProperties::IsMultiSlotModule(CAppParam* pNode)
{
    if (pNode == nullptr)
        return FALSE;
    if (pNode->GetAlias() != "GRP_MODULE")
        return TRUE;
    CAppParamGroup* pGroup = pNode->GetGroup();
    if (pGroup == nullptr)
        return FALSE;
    CString strFile;
    pGroup->GetValue("INF_FILE_NAME", strFile);
    if (strFile.IsEmpty())
        return FALSE;
    CString strMultiple;
    CString strConnecting;
    if (!pGroup->GetValue("MULTIPLE_SLOT", strMultiple) || !pGroup->GetValue("CONNECTING_SLOT", strConnecting))
        return FALSE;
    return strMultiple == strConnecting ? TRUE : FALSE;
}

UINT CNodeProperties::ShowChassisSheet(CAppParamGroup* pDevice, CAppResources* pResources)
{
    if (NodeHandlers().showChassisSheet)
        return NodeHandlers().showChassisSheet(*this, pDevice, pResources);
    // With no handler installed, the resources' own property sheet is shown, or 2 is returned when
    // there are no resources.
    return pResources != nullptr ? pResources->OnProperties(pDevice, nullptr) : 2;
}

UINT CNodeProperties::ShowNodeSheet(CAppParamGroup** ppNode, CAppResources* pResources, int nMode, HTREEITEM* phNext,
                                    HTREEITEM* phPrevious)
{
    if (NodeHandlers().showNodeSheet)
        return NodeHandlers().showNodeSheet(*this, ppNode, pResources, nMode, phNext, phPrevious);
    // 2 is also the answer when the node or the resources are missing.
    if (ppNode == nullptr || *ppNode == nullptr || pResources == nullptr)
        return 2;
    return pResources->OnProperties(*ppNode, nullptr);
}

ST_LINK_SEAMS SetLinkSeams(ST_LINK_SEAMS seams)
{
    ST_LINK_SEAMS previous = Seams();
    Seams() = std::move(seams);
    return previous;
}

int CheckChannelCapacity(int nMode)
{
    // With no handler installed, every mode passes as 1.
    return Seams().checkChannelCapacity ? Seams().checkChannelCapacity(nMode) : 1;
}

void GetModulesBySlot(CAppParamGroup* pChassis, CPtrArray& arrModules)
{
    // The array is emptied first, so with no handler the caller gets an empty list rather than
    // stale entries.
    arrModules.RemoveAll();
    if (Seams().getModulesBySlot)
        Seams().getModulesBySlot(pChassis, arrModules);
}

void SetDiagnosticMode(BOOL bDiagnostic) { g_bDiagMode = bDiagnostic; }

BOOL IsDiagnosticMode() { return g_bDiagMode; }
