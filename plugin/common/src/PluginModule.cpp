// What runs when the plug-in loads and unloads. The module's classes are
// registered first, then the module binds itself to the library, then the
// attach steps set the language and the folders, all before any entry point.
#include "PluginModule.h"

#include "common/BaseLnkConfig.h"
#include "common/LinkSeams.h"
#include "common/PluginGlobals.h"
#include "common/PluginResource.h"
#include "pages/EdsWizard.h"
#include "pages/NodeSheets.h"
#include "pages/PluginImages.h"
#include "pages/UserLinks.h"
#include "pages/controls/MFCMaskAddr.h"
#include "user/DiagStates.h"
#include "user/DriverAccess.h"
#include "user/LocalSlaveEds.h"
#include "user/MasterRuleCnf.h"
#include "user/OnlineLinks.h"
#include "user/ToolEIPChannel.h"
#include "user/ToolEIPDevice.h"
#include "edscore/UserParamConnection.h"
#include "user/UserRuleListing.h"
#include "user/UserRuleLoadEds.h"
#include "user/UserRuleCnfEtherNetIP.h"
#include "user/UserRuleCommands.h"
#include "user/UserRuleOnlineCommands.h"
#include "user/UserRules.h"

#include "selvane/SysParam.h"

#include "vantor/AppDebug.h"
#include "vantor/AppDynamic.h"
#include "vantor/AppToolsXML.h"

#include "platform/Module.h"
#include "platform/Resource.h"
#include "platform/SaveTransaction.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Frame.h"

#include <QByteArray>

#include <dirent.h>

#include <filesystem>
#include <iterator>

namespace {

// A setting as a folder ending with a separator; FALSE when it cannot be read.
BOOL ReadFolderSetting(int nId, CString& strFolder)
{
    char szValue[SYS_VALUE_SIZE] = {};
    char szError[SYS_ERROR_SIZE] = {};
    if (SysGetParam(nId, szValue, szError) == 0 || szValue[0] == '\0')
        return FALSE;
    strFolder = szValue;
    const char cLast = strFolder.GetAt(strFolder.GetLength() - 1);
    if (cLast != '/' && cLast != '\\')
        strFolder += "/";
    return TRUE;
}

const BOOL s_bCoreRegistered = RegisterPluginCoreClasses();
const BOOL s_bCnfRegistered = RegisterCnfRuleClasses();
const BOOL s_bRulesRegistered = RegisterUserRuleClasses();
const BOOL s_bLibraryRulesRegistered = RegisterLibraryRuleClasses();
const BOOL s_bOnlineRulesRegistered = RegisterOnlineRuleClasses();
const BOOL s_bCommandRulesRegistered = RegisterCommandRuleClasses();
const BOOL s_bListingRulesRegistered = RegisterListingRuleClasses();
const BOOL s_bUserLinksRegistered = RegisterUserLinkClasses();
const BOOL s_bOnlineLinksRegistered = RegisterOnlineLinkClasses();

// The link windows reach the device-node tools through their seams.
BOOL InstallDeviceNodeSeams()
{
    ST_LINK_SEAMS link = SetLinkSeams({});
    link.getModulesBySlot = [](CAppParamGroup* pRack, CPtrArray& arrModules) { GetModulesBySlot(arrModules, pRack); };
    SetLinkSeams(std::move(link));
    ST_USER_RULE_SEAMS rules = SetUserRuleSeams({});
    rules.generateItems = [](CUserParamConnection* pConnection, CAppParamGroup* pDisplay, CAppParamGroup* pDevice,
                              CAppParamGroup* pOwner, DWORD& dwInput, DWORD& dwOutput) {
        pConnection->GenerateItems(pDisplay, pDevice, pOwner, dwInput, dwOutput);
    };
    // A loaded channel starts "not diagnosed", whatever its file kept.
    rules.resetDiagStates = [] { ResetDiagStates(GetConfigRoot()); };
    SetUserRuleSeams(std::move(rules));
    return TRUE;
}
const BOOL s_bDeviceNodeSeams = InstallDeviceNodeSeams();

// Every edit of the channel and every save check the channel's totals.
BOOL InstallChannelCapacityCheck()
{
    ST_LINK_SEAMS link = SetLinkSeams({});
    link.checkChannelCapacity = [](int nMode) { return CheckChannelTotals(nMode) ? 1 : 0; };
    SetLinkSeams(std::move(link));
    return TRUE;
}
const BOOL s_bChannelCapacityCheck = InstallChannelCapacityCheck();

// The device rule analyses each device's EDS files while it writes the device.
BOOL InstallEipCnfHooks()
{
    ST_EIP_CNF_HOOKS hooks;
    hooks.loadEquipmentEds = [](CAppParamGroup* pDevice) { LoadEquipmentEds(pDevice); };
    hooks.releaseEquipmentEds = [](CAppParamGroup* pDevice, int nMode) { ReleaseEquipmentEds(pDevice, nMode); };
    CUserRuleCnfEtherNetIP::SetHooks(std::move(hooks));
    return TRUE;
}
const BOOL s_bEipCnfHooks = InstallEipCnfHooks();

// Every save of the channel writes the module's adapter EDS.
BOOL InstallLocalSlaveEds()
{
    ST_USER_RULE_SEAMS rules = SetUserRuleSeams({});
    rules.generateLocalSlaveEds = [] {
        CLocalSlaveEds eds;
        eds.Generate();
    };
    SetUserRuleSeams(std::move(rules));
    return TRUE;
}
const BOOL s_bLocalSlaveEds = InstallLocalSlaveEds();

// The Properties command opens the plug-in's own node sheets.
BOOL InstallPluginNodeSheets()
{
    InstallNodeSheets();
    return TRUE;
}
const BOOL s_bNodeSheets = InstallPluginNodeSheets();

// The library's duplicate questions are the add-EDS wizard's two dialogs.
BOOL InstallEdsWizardDialogs()
{
    InstallEdsImportDialogs();
    return TRUE;
}
const BOOL s_bEdsWizardDialogs = InstallEdsWizardDialogs();

// Dialog templates name the address control by its window class while the plug-in is loaded.
const CMFCMaskAddrWindowClass s_maskAddrWindowClass;

} // namespace

VANTOR_CLIENT_MODULE(g_pluginModule)

void ActivatePluginModule()
{
    CAppDynamic::VantorActiveExtensionModule(g_pluginModule);
}

void ReadConfigPathSetting()
{
    CString strConfig;
    if (!ReadFolderSetting(SYS_PARAM_CONFIG_PATH, strConfig))
        return;
    SetConfigPath(strConfig);
    CAppDebug::GetLogger()->SetPath(strConfig);
}

namespace {

// The menus the program loads while the plug-in is its resource module: 100 is the channel
// tree's context menu, 101 the channel's "Devices" menu. They only carry tree command ids;
// the program asks the plug-in whether each one is available before showing them.
const char kMenus[] = R"JSON({"format": "tarvic-dialogs", "version": 1, "menus": [
 {"id": 100, "items": [{"text": "Node", "items": [
   {"id": 20005, "text": "&Properties\tSpace"}, {"separator": true},
   {"id": 20012, "text": "&Insert\tIns"}, {"id": 20050, "text": "Add &Module"},
   {"id": 20010, "text": "D&uplicate"}, {"id": 20003, "text": "&Delete\tDel"}, {"separator": true},
   {"id": 20000, "text": "Cu&t"}, {"id": 20001, "text": "&Copy"}, {"id": 20002, "text": "P&aste"},
   {"separator": true}, {"id": 20013, "text": "&Expand or Collapse Devices"}]}]},
 {"id": 101, "items": [{"text": "Devices", "items": [
   {"id": 20005, "text": "&Properties\tSpace"}, {"separator": true},
   {"id": 20012, "text": "&Insert\tIns"}, {"id": 20050, "text": "Add &Module"},
   {"id": 20010, "text": "D&uplicate"}, {"id": 20003, "text": "&Delete\tDel"}, {"separator": true},
   {"id": 20000, "text": "Cu&t"}, {"id": 20001, "text": "&Copy"}, {"id": 20002, "text": "P&aste"},
   {"separator": true}, {"id": 20014, "text": "&Go Online"}, {"id": 20015, "text": "Go &Offline"},
   {"id": 20016, "text": "Do&wnload"}, {"id": 20009, "text": "Diag&nostic"}, {"separator": true},
   {"id": 20006, "text": "Option&s..."}, {"id": 20013, "text": "&Expand or Collapse Devices"}]}]}
]})JSON";

// The installation ships the library's own files (templates, generic EDS files) in
// its "eds" folder; a stored library lacking them gets a copy. Files already there
// are the user's and stay as they are.
void SeedEdsLibrary(const CString& strInstallEds, const CString& strLibrary)
{
    namespace fs = std::filesystem;
    // readdir rather than a directory iterator: the iterator's shared state would add
    // symbols to the plug-in's exports.
    DIR* pDir = ::opendir(strInstallEds.GetString());
    if (pDir == nullptr)
        return;
    std::error_code ec;
    const fs::path source(strInstallEds.GetString());
    const fs::path target(strLibrary.GetString());
    fs::create_directories(target, ec);
    while (const dirent* pEntry = ::readdir(pDir)) {
        const fs::path file = source / pEntry->d_name;
        if (!fs::is_regular_file(file, ec))
            continue;
        fs::copy_file(file, target / pEntry->d_name, fs::copy_options::skip_existing, ec);
    }
    ::closedir(pDir);
}

void Attach()
{
    // The module's strings join the chain now rather than at first use.
    PluginResources();
    RegisterPluginMenus();
    SysInitLanguage();
    ReadConfigPathSetting();

    CString strTool;
    ReadFolderSetting(SYS_PARAM_PATH, strTool);
    SetToolPath(strTool);

    int nLanguage = SYS_LANGUAGE_ENGLISH;
    char szError[SYS_ERROR_SIZE] = {};
    if (SysGetParamInt(SYS_PARAM_LANGUAGE, &nLanguage, szError) == 0)
        nLanguage = SYS_LANGUAGE_ENGLISH;
    SetLanguage(static_cast<UINT>(nLanguage));

    CAppToolsXML::SetSchemaPath(strTool);
    // Without a tool folder these would name folders relative to the working directory.
    if (!strTool.IsEmpty()) {
        SetXmlLibraryPath(strTool + (nLanguage == SYS_LANGUAGE_FRENCH ? "Device Library/EthernetIPxml/XML_FR/"
                                                                      : "Device Library/EthernetIPxml/XML_UK/"));
        SetIniPath(strTool + "ini");
    }
    CString strStored;
    if (ReadFolderSetting(SYS_PARAM_STORED_DATA, strStored)) {
        const CString strLibrary = strStored + SYS_EDS_LIBRARY_FOLDER;
        SetEdsLibraryPath(strLibrary + "/");
        // A save's journal names the library by its role, wherever the journal lies.
        tarvic::SetSaveRootFolder(SAVE_ROOT_LIBRARY, strLibrary.str(), {SAVE_LIBRARY_CATALOGUE});
        if (!strTool.IsEmpty())
            SeedEdsLibrary(strTool + "eds/", strLibrary + "/");
        // What a save or an import cut short left in the library goes before the catalogue is read.
        tarvic::RecoverUnfinishedSave(strLibrary.str());
    }
}

struct ST_MODULE_LIFE
{
    ST_MODULE_LIFE()
    {
        if (!_bVantorInit_g_pluginModule)
            return;
        try {
            Attach();
        } catch (...) {
            // A failed step leaves its folder empty; the entry points report what follows.
        }
    }
    ~ST_MODULE_LIFE()
    {
        try {
            GetDriverAccess().GoOffline();
        } catch (...) {
        }
        CAppDynamic::VantorExitExtensionModule();
        if (_bVantorInit_g_pluginModule)
            AfxTermExtensionModule(g_pluginModule.m_module);
    }
};

const ST_MODULE_LIFE s_moduleLife;

} // namespace

// The French texts of the menus above.
const ST_TEMPLATE_TEXT kFrenchMenuTexts[] = {
    {"Devices", "Équipements"}, {"&Properties", "&Propriétés"}, {"&Insert", "&Insérer"},
    {"Add &Module", "Ajouter un &module"}, {"D&uplicate", "Dup&liquer"}, {"&Delete", "&Supprimer"},
    {"Cu&t", "Co&uper"}, {"&Copy", "&Copier"}, {"P&aste", "C&oller"},
    {"&Expand or Collapse Devices", "&Développer ou réduire les équipements"}, {"&Go Online", "Passe&r en ligne"},
    {"Go &Offline", "Passer &hors ligne"}, {"Do&wnload", "&Télécharger"}, {"Diag&nostic", "Di&agnostic"},
    {"Option&s...", "Optio&ns..."},
    // The menus' shortcut keys, as the system names them in French.
    {"Space", "Espace"}, {"Del", "Suppr"}, {"Ins", "Inser"},
};

void RegisterPluginMenus()
{
    const QByteArray json(kMenus);
    CDialogTemplates::LoadJson(AfxGetThisInstance(),
                               GetResourceLanguage() == LANGUAGE_FRENCH
                                   ? CDialogTemplates::TranslateTexts(json, kFrenchMenuTexts, std::size(kFrenchMenuTexts))
                                   : json);
    // The channel toolbar; its pictures are the images bundle's strip 102.
    static const UINT s_toolBar[] = {20003, 0, 20005, 20010, 0, 20006, 0, 20014, 20015, 0, 20009};
    CToolBarTemplates::Register(IDB_CHANNEL_TOOLBAR, s_toolBar, static_cast<int>(std::size(s_toolBar)));
}

void ReadPluginFolderSettings()
{
    Attach();
}
