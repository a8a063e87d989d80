// A stand-in protocol plug-in for the program's tests. It appends one line per
// call, with its arguments, to $TARVIC_STUB_DIR/calls.log, and reads what it
// should do from $TARVIC_STUB_DIR/stub.txt, one request a line:
//   fail <entry>        the entry returns FALSE
//   modified <0|1>      what UserConfigIsModified answers
//   callback            UserConfigOpen reports through all four callbacks
#define TARVIC_PLUGIN_SIDE
#include "common/PluginInterface.h"

#include "vantor/OutputInfoInterface.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

COutputInfoInterface* g_pOutput = nullptr;
ST_CONFIG_INFO g_info {};

std::string StubDir()
{
    const char* psz = std::getenv("TARVIC_STUB_DIR");
    return psz ? psz : "";
}

void Log(const std::string& strLine)
{
    std::string strDir = StubDir();
    if (strDir.empty())
        return;
    std::string strText = strLine;
    while (!strText.empty() && strText.back() == ' ')
        strText.pop_back();
    std::ofstream out(strDir + "/calls.log", std::ios::app);
    out << STUB_NAME << ' ' << strText << '\n';
}

std::string Requests()
{
    std::ifstream in(StubDir() + "/stub.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    return "\n" + ss.str() + "\n";
}

bool Requested(const std::string& strLine)
{
    return Requests().find("\n" + strLine + "\n") != std::string::npos;
}

BOOL Result(const char* pszEntry)
{
    return Requested(std::string("fail ") + pszEntry) ? FALSE : TRUE;
}

[[maybe_unused]] std::string Bc([[maybe_unused]] DWORD dwBoard, [[maybe_unused]] DWORD dwChannel)
{
    return "board=" + std::to_string(dwBoard) + " channel=" + std::to_string(dwChannel) + " ";
}

std::string Ptr(const void* p)
{
    return p ? "set" : "null";
}

struct CUnloadLogger
{
    ~CUnloadLogger() { Log("unload"); }
} g_unloadLogger;

} // namespace

#if defined(TARVIC_PLUGIN_MULTI_CONFIG)
#define BC_ARGS DWORD dwBoard, DWORD dwChannel,
#define BC_ARGS0 DWORD dwBoard, DWORD dwChannel
#define BC Bc(dwBoard, dwChannel)
#else
#define BC_ARGS
#define BC_ARGS0
#define BC std::string()
#endif

BOOL EquipListInit(CTreeCtrl* pTree) { Log("EquipListInit tree=" + Ptr(pTree)); return TRUE; }
void EquipListRefresh() { Log("EquipListRefresh"); }
void EquipListGetFilter(char (*)[50], int*, int*) { Log("EquipListGetFilter"); }
void EquipListSetFilter(int nFilter) { Log("EquipListSetFilter " + std::to_string(nFilter)); }
BOOL EquipListAddEquipment(const char* psz) { Log(std::string("EquipListAddEquipment ") + (psz ? psz : "null")); return TRUE; }
void EquipListRemoveEquipment() { Log("EquipListRemoveEquipment"); }
void EquipListSupportedCommand(BOOL*) { Log("EquipListSupportedCommand"); }
void EquipListGetFileFilterBoxString(char* psz, DWORD dwSize)
{
    Log("EquipListGetFileFilterBoxString " + std::to_string(dwSize));
    if (psz != nullptr && dwSize > 0)
        std::snprintf(psz, dwSize, "%s", "EDS|*.eds");
}
BOOL UserConfigOpen(DWORD dwBoard, DWORD dwChannel, DWORD dwBoardType, CTreeCtrl* pTree, DWORD* pdwModified,
                    CInterfaceTagConsole* pTags)
{
    Log("UserConfigOpen " + std::to_string(dwBoard) + " " + std::to_string(dwChannel) + " " +
        std::to_string(dwBoardType) + " tree=" + Ptr(pTree) + " flag=" + Ptr(pdwModified) + " tags=" + Ptr(pTags));
    if (pdwModified)
        *pdwModified = 0;
    if (Requested("callback")) {
        static const BYTE byNew[4] = {192, 168, 7, 9};
        if (g_info.pfnSetIpAddress)
            reinterpret_cast<PFN_CONFIG_SET_IP_ADDRESS>(g_info.pfnSetIpAddress)(byNew);
        if (g_info.pfnSetOnlineState)
            reinterpret_cast<PFN_CONFIG_SET_ONLINE_STATE>(g_info.pfnSetOnlineState)(2, 3, 1);
        char* pszName = static_cast<char*>(std::malloc(16));
        std::strcpy(pszName, "Scanner_1");
        ST_CHANNEL_LIMITS limits {40, 60, 128, pszName};
        if (g_info.pfnSetChannelLimits)
            reinterpret_cast<PFN_CONFIG_SET_CHANNEL_LIMITS>(g_info.pfnSetChannelLimits)(&limits);
        std::memset(pszName, 'x', 15); // the program must have kept its own copy
        std::free(pszName);
        CHostChannelStatus status;
        status.strIpAddress = "192.168.7.9";
        status.strAddressMode = "BOOTP";
        status.strInputSize = "32";
        status.strOutputSize = "16";
        status.dwKind = 2;
        if (g_info.pfnSetChannelStatus)
            reinterpret_cast<PFN_CONFIG_SET_CHANNEL_STATUS>(g_info.pfnSetChannelStatus)(&status);
        if (g_info.pTpfInParam) {
            const auto* pHost = reinterpret_cast<const ST_TPF_IN_PARAM*>(g_info.pTpfInParam);
            Log("host DeviceName=" + pHost->DeviceName.str() + " ProjectOpeningMode=" + pHost->ProjectOpeningMode.str() +
                " OutputDataWordRootString=" + pHost->OutputDataWordRootString.str());
        }
    }
    return Result("UserConfigOpen");
}
void EquipListOnProperty() { Log("EquipListOnProperty"); }
BOOL InitDLL(COutputInfoInterface* pOutput, UINT nSupportMode)
{
    Log("InitDLL output=" + Ptr(pOutput) + " mode=" + std::to_string(nSupportMode));
    g_pOutput = pOutput;
    if (g_pOutput)
        g_pOutput->WriteMessage(CString("Stub plug-in " STUB_NAME " started."), 2);
    return pOutput ? Result("InitDLL") : FALSE;
}
void UserConfigSetExpertMode(BOOL bExpert) { Log("UserConfigSetExpertMode " + std::to_string(bExpert)); }
void UserConfigSetTDRemoteFlag(DWORD dw) { Log("UserConfigSetTDRemoteFlag " + std::to_string(dw)); }
void EquipListSetProtocol(int nProtocol) { Log("EquipListSetProtocol " + std::to_string(nProtocol)); }
void EquipListCopyMulti(TREE_ITEM_DATA) { Log("EquipListCopyMulti"); }
void UserConfigSetInfo(ST_CONFIG_INFO* p)
{
    if (!p) {
        Log("UserConfigSetInfo null");
        return;
    }
    g_info = *p;
    const auto* pby = reinterpret_cast<const BYTE*>(p->pModuleIpAddress);
    std::ostringstream s;
    s << "UserConfigSetInfo size=" << p->dwSize << " version=" << p->wVersion << " board=" << p->dwBoard
      << " type=" << p->dwBoardType << " channel=" << p->dwChannel << " protocol=" << p->dwProtocol
      << " expert=" << p->dwExpertMode << " support=" << p->dwSupportMode << " r20=" << p->dwReserved20
      << " r32=" << p->wReserved32 << " r34=" << p->dwHostVariant << " converted=" << p->dwConverted << " ip="
      << (pby ? std::to_string(pby[0]) + "." + std::to_string(pby[1]) + "." + std::to_string(pby[2]) + "." +
                    std::to_string(pby[3])
              : std::string("null"))
      << " align=" << int(p->byAlignment) << " launch=" << p->dwLaunchMode
      << " callbacks=" << Ptr(reinterpret_cast<void*>(p->pfnSetIpAddress)) << ","
      << Ptr(reinterpret_cast<void*>(p->pfnSetOnlineState)) << ","
      << Ptr(reinterpret_cast<void*>(p->pfnSetChannelLimits)) << ","
      << Ptr(reinterpret_cast<void*>(p->pfnSetChannelStatus))
      << " host=" << Ptr(reinterpret_cast<void*>(p->pTpfInParam));
    Log(s.str());
}
#if !defined(STUB_NO_DELETE)
void DeleteChannelConfig(DWORD dwBoard, DWORD dwChannel, DWORD dwType)
{
    Log("DeleteChannelConfig " + std::to_string(dwBoard) + " " + std::to_string(dwChannel) + " " +
        std::to_string(dwType));
}
#endif
BOOL UserConfigSetInterfaceApParam(void*) { Log("UserConfigSetInterfaceApParam"); return TRUE; }
void EquipListCustomAdd() { Log("EquipListCustomAdd"); }
void EquipListShowCombo(CComboBox*) { Log("EquipListShowCombo"); }
void EquipListComboChanged(CComboBox*) { Log("EquipListComboChanged"); }
BOOL UserConfigGetROModule(const char* psz, CTagPtrList* pModules, int* pnFlag)
{
    Log(std::string("UserConfigGetROModule ") + (psz ? psz : "null"));
    if (pnFlag)
        *pnFlag = 1;
    if (pModules) {
        CTagROModule* pModule = new CTagROModule;
        pModule->m_strName = "Slot02_Module";
        pModule->m_nSlot = 2;
        pModules->AddTail(pModule);
    }
    return Result("UserConfigGetROModule");
}
BOOL UserConfigIsROTS() { Log("UserConfigIsROTS"); return Result("UserConfigIsROTS"); }

BOOL UserConfigSave(BC_ARGS0) { Log("UserConfigSave " + BC); return Result("UserConfigSave"); }
void UserConfigClose(BC_ARGS0) { Log("UserConfigClose " + BC); }
BOOL UserConfigIsModified(BC_ARGS0)
{
    Log("UserConfigIsModified " + BC);
    return Requested("modified 0") ? FALSE : TRUE;
}
void UserConfigOnCommand(BC_ARGS UINT nId) { Log("UserConfigOnCommand " + BC + std::to_string(nId)); }
BOOL UserConfigOnSupportedCommand(BC_ARGS UINT nId, DWORD* pdw)
{
    Log("UserConfigOnSupportedCommand " + BC + std::to_string(nId));
    if (pdw)
        *pdw = 1;
    return TRUE;
}
void UserConfigGetTreeImage(BC_ARGS TREE_ITEM_DATA data, DWORD* pdw)
{
    Log("UserConfigGetTreeImage " + BC + std::to_string(data));
    if (pdw)
        *pdw = 7;
}
void UserConfigGetTreeString(BC_ARGS TREE_ITEM_DATA data, char* psz)
{
    Log("UserConfigGetTreeString " + BC + std::to_string(data));
    if (psz)
        std::strcpy(psz, "node");
}
void UserConfigDropFromEquipList(BC_ARGS TREE_ITEM_DATA data) { Log("UserConfigDropFromEquipList " + BC + std::to_string(data)); }
void UserConfigDropFromOnLineList(BC_ARGS TREE_ITEM_DATA data) { Log("UserConfigDropFromOnLineList " + BC + std::to_string(data)); }
void UserConfigWriteChannelLSTFile(BC_ARGS CFile* p) { Log("UserConfigWriteChannelLSTFile " + BC + "file=" + Ptr(p)); }
#if !defined(STUB_NO_DIAG)
void UserConfigOnDiag(BC_ARGS int nMode) { Log("UserConfigOnDiag " + BC + std::to_string(nMode)); }
#endif
void UserConfigUpdateIP(BC_ARGS const BYTE* pby)
{
    Log("UserConfigUpdateIP " + BC + (pby ? std::to_string(pby[0]) + "." + std::to_string(pby[3]) : "null"));
}
void EquipListCopy(BC_ARGS TREE_ITEM_DATA data) { Log("EquipListCopy " + BC + std::to_string(data)); }
void NetConfigGetNetwork(BC_ARGS TREE_ITEM_DATA data) { Log("NetConfigGetNetwork " + BC + std::to_string(data)); }
BOOL NetConfigInit(BC_ARGS CTreeCtrl* p) { Log("NetConfigInit " + BC + "tree=" + Ptr(p)); return TRUE; }
void NetConfigRefresh(BC_ARGS0) { Log("NetConfigRefresh " + BC); }
void NetConfigSupportedCommand(BC_ARGS DWORD*) { Log("NetConfigSupportedCommand " + BC); }
void NetConfigImport(BC_ARGS0) { Log("NetConfigImport " + BC); }
void NetConfigOnProperty(BC_ARGS0) { Log("NetConfigOnProperty " + BC); }
void NetConfigCopy(BC_ARGS TREE_ITEM_DATA data) { Log("NetConfigCopy " + BC + std::to_string(data)); }
void NetConfigOnLine(BC_ARGS0) { Log("NetConfigOnLine " + BC); }
