// The binary image's name and path, and the configuration's EDS folder: a
// copy of every EDS file the devices use, so the configuration stays whole
// without the device library.
#include "user/RuleResource.h"
#include "edscore/ToolEIP.h"
#include "user/UserRules.h"

#include "common/PluginGlobals.h"

#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamGroup.h"

#include "platform/Format.h"
#include "platform/SaveTransaction.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A stored EDS name is one file of a folder, never a path.
bool IsPlainFileName(const CString& strName)
{
    return !strName.IsEmpty() && strName.Find('/') < 0 && strName.Find('\\') < 0 && strName.Find("..") < 0;
}

void AddFileNameOf(CAppParamGroup* pNode, CStringArray& arrNames)
{
    CString strName;
    if (pNode != nullptr && pNode->GetValue("INF_FILE_NAME", strName))
        AddUniqueName(strName, arrNames);
}

void CollectEdsNames(CAppParamGroup* pRoot, CStringArray& arrNames)
{
    POSITION pos = pRoot->GetStartPosition();
    while (pos != nullptr)
    {
        CAppParam* pChild = pRoot->GetNextPtr(pos);
        CAppParamGroup* pDevice = pChild != nullptr ? dynamic_cast<CAppParamGroup*>(pChild) : nullptr;
        if (pDevice == nullptr || pDevice->GetAlias() != "EQUIPMENT_PROFILE_EIP")
            continue;
        AddFileNameOf(pDevice, arrNames);
        CAppParamGroup* pRack = GetRackGroup(pDevice);
        if (pRack == nullptr)
            continue;
        AddFileNameOf(pRack, arrNames);
        POSITION posModule = pRack->GetStartPosition();
        while (posModule != nullptr)
        {
            CAppParamGroup* pModule = dynamic_cast<CAppParamGroup*>(pRack->GetNextPtr(posModule));
            if (pModule != nullptr && !IsSameEdsFile(pDevice, pModule))
                AddFileNameOf(pModule, arrNames);
        }
    }
}

void RemoveTree(const fs::path& path)
{
    std::error_code ec;
    fs::remove_all(path, ec);
}

// A failed replacement fails the save: the output says which folder and why.
void PutEdsFolderInPlace(const fs::path& built, const fs::path& folder)
{
    if (tarvic::PutFolderInPlace(built.string(), folder.string()))
        return;
    const int nError = errno;
    WriteOutput(CheckedFormat(LoadRuleString(IDS_RULE_EDS_PLACE_FAILED), folder.string().c_str(), std::strerror(nError)),
                0);
}

} // namespace

void GetBinaryConfigFileName(CString& strName)
{
    if (g_dwLaunchMode == 1 && g_pTpfInParam != nullptr && !g_pTpfInParam->DeviceName.IsEmpty())
        strName = g_pTpfInParam->DeviceName + ".BIN";
    else
        strName = "Dravo.BIN";
}

void GetBinaryConfigFilePath(CString& strPath)
{
    CString strName;
    GetBinaryConfigFileName(strName);
    strPath = GetConfigPath() + "/" + strName;
    while (strPath.Find("//") >= 0)
        strPath.Replace("//", "/");
}

void AddUniqueName(const CString& strName, CStringArray& arrNames)
{
    if (strName.IsEmpty())
        return;
    for (INT_PTR i = 0; i < arrNames.GetSize(); ++i)
        if (arrNames[i] == strName)
            return;
    arrNames.Add(strName);
}

void CopyConfigurationEdsFiles()
{
    CAppParamGroup* pRoot = GetConfigRoot();
    if (pRoot == nullptr)
        return;
    CStringArray arrNames;
    CollectEdsNames(pRoot, arrNames);

    const CString strConfig = GetConfigPath();
    const fs::path folder(static_cast<const char*>(strConfig + "EDS"));
    // The new folder is built under a temporary's name, so a crash's leftover is cleaned at the next start.
    const fs::path building(tarvic::BuildingFolderName(folder.string()));
    RemoveTree(building);

    std::error_code ec;
    if (arrNames.GetSize() == 0)
    {
        // Inside a save the old folder goes only when the save is kept.
        if (fs::exists(fs::symlink_status(folder, ec)))
            PutEdsFolderInPlace({}, folder);
        pRoot->RemoveParam("CHANNEL\\EDS");
        return;
    }

    auto* pList = new CAppParamEnumSingle("EDS");
    pList->SetKey("EDS");
    for (INT_PTR i = 0; i < arrNames.GetSize(); ++i)
        pList->AddEntry(static_cast<DWORD>(i), arrNames[i]);
    pRoot->RemoveParam("CHANNEL\\EDS");
    if (pRoot->SetAt("CHANNEL\\EDS", pList) == nullptr)
        delete pList;

    if (!fs::create_directories(building, ec) || ec)
    {
        WriteOutput(CheckedFormat(LoadRuleString(IDS_RULE_EDS_DIR_FAILED), static_cast<const char*>(strConfig + "EDS")),
                    0);
        return;
    }
    const CString strLibrary = GetEdsLibraryPath();
    for (INT_PTR i = 0; i < arrNames.GetSize(); ++i)
    {
        const CString& strName = arrNames[i];
        if (!IsPlainFileName(strName))
            continue;
        fs::path source(static_cast<const char*>(strLibrary + strName));
        // A file gone from the library keeps the copy the project already holds.
        if (!fs::is_regular_file(source, ec))
            source = folder / static_cast<const char*>(strName);
        if (!fs::is_regular_file(source, ec))
            continue;
        fs::copy_file(source, building / static_cast<const char*>(strName), fs::copy_options::overwrite_existing, ec);
        if (ec)
        {
            WriteOutput(CheckedFormat(LoadRuleString(IDS_RULE_EDS_COPY_FAILED), static_cast<const char*>(strLibrary),
                                      static_cast<const char*>(strConfig + "EDS")),
                        0);
            RemoveTree(building);
            return;
        }
    }
    // The old folder goes only once the new one is complete; inside a save, only when the save is kept.
    PutEdsFolderInPlace(building, folder);
}
