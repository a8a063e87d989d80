// What the configuration model does with an analysed EDS, for the fuzz target
// and the fuzz tests: every assembly built (bits and size), laid out and
// collected, every variant asked for its entry, every connection validated and
// given a connection display group. Bad input must end in messages, never in
// a crash, a hang or a leak.
#pragma once

#include "edscore/EdsKeys.h"
#include "edscore/UserParamAssembly.h"
#include "edscore/UserParamConnection.h"
#include "edscore/UserParamVariant.h"

#include "vantor/AppParamGroup.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppParamValue.h"

// Puts an analysed root through the assembly, variant and connection calls; every result is
// discarded, since the test only needs the calls to return.
inline void ExerciseEdsModel(CAppParamGroup& root)
{
    // Gathers full keys of the form section\child for one section; a missing section, or a node
    // that is not a group, gives an empty list, so the loop below runs zero times.
    auto children = [&root](const char* pszSection) {
        CStringArray astrKeys;
        CAppParam* pNode = root._GetAt(pszSection);
        CAppParamGroup* pGroup = pNode != nullptr ? pNode->GetGroup() : nullptr;
        if (pGroup == nullptr)
            return astrKeys;
        POSITION pos = pGroup->GetStartPosition();
        while (pos != nullptr)
            if (CAppParam* pChild = pGroup->GetNextPtr(pos))
                astrKeys.Add(CString(pszSection) + "\\" + pChild->GetKey());
        return astrKeys;
    };
    // The keys are gathered first and each one is looked up in root again; a node is tried as an
    // assembly, then as a variant, and any other kind is skipped.
    for (const CString& strKey : children(EDS_ASSEMBLY)) {
        CAppParam* pNode = root._GetAt(strKey);
        if (auto* pAssembly = dynamic_cast<CUserParamAssembly*>(pNode)) {
            CByteArray arrBits;
            DWORD dwSize = 0;
            // BuildData runs three times with different second and seventh arguments, and dwSize
            // is reset before each call, so no call starts from the size the previous one left.
            pAssembly->BuildData(arrBits, 1, &dwSize, &root, nullptr, nullptr, 0, FALSE, nullptr);
            dwSize = 0;
            pAssembly->BuildData(arrBits, 0, &dwSize, &root, nullptr, nullptr, 0, FALSE, nullptr);
            dwSize = 8;
            pAssembly->BuildData(arrBits, 1, &dwSize, &root, nullptr, nullptr, 4, FALSE, nullptr);
            CStringArray astrNames;
            CDWordArray arrTypes, arrOffsets, arrSlots, arrCounts;
            CByteArray arrSizes;
            // Starts at 3 rather than 0 and is passed by pointer, so BuildItemLayout can move it.
            DWORD dwPosition = 3;
            pAssembly->BuildItemLayout(&dwPosition, 64, astrNames, arrTypes, arrOffsets, arrSizes, arrSlots, arrCounts,
                &root, nullptr, nullptr, FALSE, nullptr);
            CPtrArray arrParams;
            pAssembly->CollectParams(arrParams, &root, nullptr, nullptr);
        } else if (auto* pVariant = dynamic_cast<CUserParamVariant*>(pNode)) {
            CString strEntry;
            pVariant->SelectEntry(&root, nullptr, strEntry);
        }
    }
    // Only nodes that really are connections are used; any other node under this section is
    // skipped.
    for (const CString& strKey : children(EDS_CONNECTIONMANAGER)) {
        auto* pConnection = dynamic_cast<CUserParamConnection*>(root._GetAt(strKey));
        if (pConnection == nullptr)
            continue;
        int nType = 0;
        pConnection->CheckConnectionFields(&nType);
        // A fresh group holds the three keys given to BuildConnectionGroup, with the RPI as an
        // unsigned 32-bit value limited to 1 through 3200.
        CAppParamGroup group;
        group.SetAt(KEY_CONNTYPE, new CAppParamValue());
        group.SetAt(KEY_KEY_CONN, new CAppParamValue());
        auto* pRpi = group.SetAt(KEY_GEN_RPI, new CAppParamNumeric());
        CAppVariant vMin;
        vMin = static_cast<DWORD>(1);
        CAppVariant vMax;
        vMax = static_cast<DWORD>(3200);
        pRpi->SetType(VT_UI4);
        pRpi->SetMinValue(vMin);
        pRpi->SetMaxValue(vMax);
        pConnection->BuildConnectionGroup(&group, nullptr, &root);
        pConnection->FindPathParamRefs("243_Param", &root, nullptr);
    }
}
