/*
 * Runs a network detection and upload for a link so that each detection after the first starts
 * from the same network tree. The first execution keeps a binary undo image of the network
 * configuration in a function-local static shared by every instance. Later executions empty the
 * tree, replay that image into it and notify the network link before detecting again.
 * ReleaseSnapshot drops the image so the next execution takes a fresh one, and HasSnapshot reports
 * whether one is held.
 */
#include "common/BaseRuleCommandUpload.h"

#include "common/BaseLnkConfig.h"
#include "common/LinkResource.h"
#include "common/LinkServices.h"

#include "common/CoreRegistration.h"

#include "vantor/AppException.h"
#include "vantor/AppResources.h"
#include "vantor/AppStreamBin.h"

#include <memory>

IMPLEMENT_DYNCREATE(CBaseRuleCommandUpload, CBaseRuleCommand)
IMPLEMENT_CORE_REGISTER_RECORD(CBaseRuleCommandUpload, "")

namespace {

// The network tree as it was at the first detection.
std::unique_ptr<CAppToolsBin::Stream>& Snapshot()
{
    static std::unique_ptr<CAppToolsBin::Stream> s_pSnapshot;
    return s_pSnapshot;
}

} // namespace

void CBaseRuleCommandUpload::_ResourcesInit(CAppResources* p) { p->CreateProfile("CBaseRuleCommandUpload"); }

void CBaseRuleCommandUpload::ReleaseSnapshot() { Snapshot().reset(); }

BOOL CBaseRuleCommandUpload::HasSnapshot() { return Snapshot() != nullptr; }

// Returns FALSE to refuse the command and TRUE to accept it, whether or not a detection ran; a
// null link, missing resources or a missing configuration root throws.
BOOL CBaseRuleCommandUpload::Execute(CBaseLnkConfig* pLink)
{
    if (pLink == nullptr)
        ThrowBadPointer("basenetwork", __LINE__);
    CAppResources* pResources = GetResources();
    if (pResources == nullptr || pLink->GetConfigRoot() == nullptr)
        ThrowBadPointer("basenetwork", __LINE__);
    CAppParamGroup* pProfile = pResources->FindProfile(pLink->GetConfigRoot());
    // A mode bit that the link's profile sets but the resources leave off refuses the command. For
    // example, a profile with 0x8 set against resources without 0x8 returns FALSE before anything
    // runs. A missing profile never refuses.
    for (UINT nMode : {0x4u, 0x8u, 0x10u, 0x20u}) {
        if (!pResources->IsFlagsEnable(nMode) && pProfile != nullptr && pProfile->IsFlagsEnable(nMode))
            return FALSE;
    }
    // Only execute mode 1 detects; any other mode accepts without touching the network tree or the
    // snapshot.
    if (IsExecuteMode() != 1)
        return TRUE;

    CBaseLnkConfig* pNetwork = GetNetConfigLink();
    CAppParamGroup* pNet = pNetwork != nullptr ? pNetwork->GetConfigRoot() : nullptr;
    if (pNet == nullptr)
        ThrowBadPointer("basenetwork", __LINE__);
    // First detection: the current network tree becomes the snapshot, and a failed image throws.
    if (Snapshot() == nullptr) {
        Snapshot().reset(CAppStreamBin::CreateUndo(pNet));
        if (Snapshot() == nullptr)
            ThrowBadPointer("basenetwork", __LINE__);
    } else {
        // Later detections empty the tree before the snapshot is replayed into it, and the network
        // link is told of the change afterwards.
        pNet->RemoveAll();
        CAppStreamBin::MakeUndo(Snapshot().get(), pNet);
        pNetwork->OnUserActive();
    }
    m_progress.Run(LinkLoadString(IDS_LINK_NETWORK_DETECTION));
    Upload();
    return TRUE;
}
