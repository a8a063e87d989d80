// The installed descriptions (data/xml) loaded as a window loads them, for
// fixtures that start from what the program ships.
#pragma once

#include "vantor/AppException.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"
#include "vantor/AppStreamXML.h"
#include "vantor/AppToolsXML.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

// Loads "<name>.xml" of the source tree's data folder, its resources into the given
// set; its tree is returned (null, with a failure, when it does not load).
inline std::unique_ptr<CAppParamGroup> LoadDataDescription(const char* pszName, CAppResources* pResources)
{
    const CString strOldPath = CAppToolsXML::GetPath();
    const CString strOldSchema = CAppToolsXML::GetSchemaPath();
    CAppToolsXML::SetPath(CString(TARVIC_SOURCE_DIR) + "/data/xml/");
    CAppToolsXML::SetSchemaPath(CString(TARVIC_SOURCE_DIR) + "/data/xml/");
    std::unique_ptr<CAppParamGroup> pRoot;
    try {
        pRoot.reset(CAppStreamXML::Load(pszName, pResources, "SYS_ROOT"));
    } catch (CAppException& e) {
        ADD_FAILURE() << pszName << ": " << static_cast<const char*>(e.GetMessage());
    }
    CAppToolsXML::SetPath(strOldPath);
    CAppToolsXML::SetSchemaPath(strOldSchema);
    return pRoot;
}

// The same into a fresh set, which it initialises.
inline std::unique_ptr<CAppParamGroup> LoadShippedDescription(const char* pszName, CAppResources& resources)
{
    resources.Init();
    std::unique_ptr<CAppParamGroup> pRoot = LoadDataDescription(pszName, &resources);
    EXPECT_NE(pRoot, nullptr) << pszName;
    return pRoot;
}

// Moves entries (SYS_CONST, profiles) of loaded resources into a window's, in place of
// what it held under those keys; FALSE, with a failure, when one is missing.
inline bool MoveShippedEntries(CAppResources& loaded, CAppResources* pTarget, std::initializer_list<const char*> entries)
{
    for (const char* pszEntry : entries) {
        CAppParam* pEntry = loaded.DetachParam(pszEntry);
        if (pEntry == nullptr) {
            ADD_FAILURE() << "no " << pszEntry << " in the installed resources";
            return false;
        }
        pTarget->RemoveParam(pszEntry);
        pTarget->SetAt(pszEntry, pEntry);
    }
    return true;
}
