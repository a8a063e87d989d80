// The installed descriptions (data/xml) of the source tree, loaded as a window
// loads them: the tree's root, and the profiles and constants into the resources.
#pragma once

#include "vantor/AppException.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"
#include "vantor/AppStreamXML.h"
#include "vantor/AppToolsXML.h"

#include <gtest/gtest.h>

#include <memory>

inline std::unique_ptr<CAppParamGroup> LoadInstalledDescription(const char* pszName, CAppResources* pResources)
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
