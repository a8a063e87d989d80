// A stand-in protocol plug-in for the program's tests. It appends one line per
// call, with its arguments, to $TARVIC_STUB_DIR/calls.log, and reads what it
// should do from $TARVIC_STUB_DIR/stub.txt, one request a line:
//   fail <entry>        the entry returns FALSE
//   modified <0|1>      what UserConfigIsModified answers
//   saving clears       a UserConfigSave that succeeds adds "modified 0", as a plug-in clears its flag
//   callback            UserConfigOpen reports through all four callbacks
//   pump                UserConfigOpen lets the waiting messages run, as the wait window of an EDS load does
//   throw listing       the channel listing throws a disk-full file error after its line
//   devices <n>         UserConfigOpen puts a scanner node in the tree and declares n devices,
//                       each with one block of 64 input and 64 output bytes
//   unsupported <id>    UserConfigOnSupportedCommand answers 0 for that command
//   longtext            UserConfigGetTreeString fills the whole buffer without an end
//   image <n>           UserConfigGetTreeImage answers n
//   library <n>         EquipListRefresh builds "ETHERNETIP" with n devices (2 by default)
//   libslots <flags>    what EquipListSupportedCommand answers, one digit a slot ("111111" by default)
//   netslots <flags>    what NetConfigSupportedCommand answers ("11111" by default)
//   network <n>         NetConfigRefresh shows n detected devices under the root (none by default);
//                       NetConfigGetNetwork finds 3, or the n of "scan <n>"
//   wizard cancelled    EquipListCustomAdd answers that its wizard was left by Cancel
//   sheet               the node's Properties (20005) runs a modal dialog, "Stub Properties", as a sheet does
// The variant built with STUB_NO_CUSTOM_ADD has no EquipListCustomAdd.
// Its channel listing is one line, "Stub <name> channel listing".
// Its menus 100 (context) and 101 (channel), toolbar 102 and the texts of
// its commands are resources of its own module.
#define TARVIC_PLUGIN_SIDE
#include "common/PluginInterface.h"

#include "platform/File.h"
#include "platform/Resource.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Frame.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/ui/Wnd.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include "vantor/OutputInfoInterface.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Null until InitDLL receives an output interface; InitDLL and NetConfigGetNetwork write their
// messages through it, and each write checks it first.
COutputInfoInterface* g_pOutput = nullptr;

// Each text is a long description, a newline, then the short name. Ids 20013 and 20016 appear in
// the menus below but have no text here.
const ST_STRING_RESOURCE kStrings[] = {
    {20003, "Delete the selected node\nDelete"}, {20005, "Properties of the node\nProperties"},
    {20012, "Insert a node\nInsert"}, {20014, "Go online (stub)\nGo Online"}, {20015, "Go offline (stub)\nGo Offline"},
    {20009, "Diagnostic (stub)\nDiagnostic"}};
// STUB_NAME is joined to "StubPlugin" by literal concatenation, so each build of this file names
// its bundle after its own variant.
CResourceBundle g_bundle("StubPlugin" STUB_NAME, kStrings, kStrings);

// Menu 100 holds one "Node" popup and menu 101 one "Channel" popup; an & puts the key on the
// letter after it. Dialog 29901 is the one UserConfigOnCommand shows for the "sheet" request.
const char kMenus[] = R"JSON({"format": "tarvic-dialogs", "version": 1, "menus": [
 {"id": 100, "items": [{"text": "Node", "items": [{"id": 20005, "text": "&Properties"}, {"id": 20012, "text": "&Insert"},
   {"id": 20003, "text": "&Delete"}, {"separator": true}, {"id": 20013, "text": "&Expand or collapse"}]}]},
 {"id": 101, "items": [{"text": "Channel", "items": [{"id": 20014, "text": "&Go Online"}, {"id": 20015, "text": "Go &Offline"},
   {"id": 20009, "text": "&Diagnostic"}, {"id": 20016, "text": "Do&wnload"}]}]}],
 "dialogs": [{"id": 29901, "title": "Stub Properties", "size": [120, 40],
   "style": ["WS_POPUP", "WS_CAPTION", "WS_SYSMENU", "DS_MODALFRAME"],
   "controls": [{"id": 1, "class": "BUTTON", "text": "OK", "style": ["BS_DEFPUSHBUTTON", "WS_TABSTOP"],
                 "rect": [35, 12, 50, 14]}]}]})JSON";
// Registered as toolbar 102 with a count of 4, a count that includes the 0 slot.
const UINT kToolBar[] = {20014, 20015, 0, 20009};

// The tree's images (bitmap 103): eight 16-pixel cells.
QByteArray g_png;
// Filled by CStubResources to point at g_png's bytes, so it is only valid after that constructor
// has run and while g_png keeps those bytes.
ST_DATA_RESOURCE g_bitmap[1];

// The global instance g_stubResources builds and registers the menus, dialog, toolbar and bitmap
// during static initialization, when the module loads and before any exported entry point runs.
struct CStubResources
{
    CStubResources()
    {
        CDialogTemplates::LoadJson(AfxGetThisInstance(), QByteArray(kMenus));
        CToolBarTemplates::Register(102, kToolBar, 4);
        // A 128 by 16 strip: cell i covers x from 16i to 16i+15.
        QImage strip(16 * 8, 16, QImage::Format_RGB32);
        // Filled white first, so after the loop each cell keeps a 3-pixel white border around a 10
        // by 10 coloured square.
        strip.fill(Qt::white);
        // Hue steps by 40 per cell: cell 0 has hue 0 and cell 7 has hue 280.
        for (int i = 0; i < 8; ++i)
            for (int y = 3; y < 13; ++y)
                for (int x = 3; x < 13; ++x)
                    strip.setPixelColor(16 * i + x, y, QColor::fromHsv(i * 40, 200, 220));
        // The PNG is encoded into g_png through a QBuffer.
        QBuffer buffer(&g_png);
        buffer.open(QIODevice::WriteOnly);
        strip.save(&buffer, "PNG");
        // Pointer and size are taken only after save has finished. Taken earlier, they could
        // describe a buffer that was still growing.
        g_bitmap[0] = {103, RT_BITMAP, g_png.constData(), static_cast<UINT>(g_png.size())};
        g_bundle.AddData(g_bitmap, 1);
    }
} g_stubResources;
// Zero until UserConfigSetInfo copies the program's structure in. UserConfigOpen calls each
// callback from here only if it is non-null.
ST_CONFIG_INFO g_info {};

// Gives an empty string when TARVIC_STUB_DIR is unset.
std::string StubDir()
{
    const char* psz = std::getenv("TARVIC_STUB_DIR");
    return psz ? psz : "";
}

// Writes nothing without a stub directory. Trailing spaces are trimmed because BC ends in a space:
// "UserConfigSave board=0 channel=1 " is logged as "UserConfigSave board=0 channel=1", and in the
// single-config build as "UserConfigSave".
void Log(const std::string& strLine)
{
    std::string strDir = StubDir();
    if (strDir.empty())
        return;
    std::string strText = strLine;
    while (!strText.empty() && strText.back() == ' ')
        strText.pop_back();
    std::ofstream out(strDir + "/calls.log", std::ios::app);
    // Each line starts with STUB_NAME and a space, so lines from different variants can be told
    // apart.
    out << STUB_NAME << ' ' << strText << '\n';
}

// Rereads stub.txt on every call, so a line appended during a run (as UserConfigSave does) counts
// from the next query. The added newlines put every line, the first and last included, between two
// newlines; a missing file gives "\n\n".
std::string Requests()
{
    std::ifstream in(StubDir() + "/stub.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    return "\n" + ss.str() + "\n";
}

// Matches whole lines only. "modified 0" does not match a line "modified 00" or one with trailing
// spaces.
bool Requested(const std::string& strLine)
{
    return Requests().find("\n" + strLine + "\n") != std::string::npos;
}

// TRUE unless stub.txt holds the line "fail <entry>" for this entry.
BOOL Result(const char* pszEntry)
{
    return Requested(std::string("fail ") + pszEntry) ? FALSE : TRUE;
}

// Used only when TARVIC_PLUGIN_MULTI_CONFIG is defined. The trailing space separates it from the
// value logged after it.
[[maybe_unused]] std::string Bc([[maybe_unused]] DWORD dwBoard, [[maybe_unused]] DWORD dwChannel)
{
    return "board=" + std::to_string(dwBoard) + " channel=" + std::to_string(dwChannel) + " ";
}

// Logs whether a pointer was given, not its value, so the same calls produce the same log lines
// from one run to the next.
std::string Ptr(const void* p)
{
    return p ? "set" : "null";
}

// The number of the first "<word> <n>" request; the default without one.
int RequestedNumber(const std::string& strWord, int nDefault)
{
    const std::string strAll = Requests();
    const size_t n = strAll.find("\n" + strWord + " ");
    // The +2 skips the newline and the space. For "\nlibrary 5\n" found at n, atoi starts at n+9
    // and reads 5. A non-number reads as 0.
    return n == std::string::npos ? nDefault : std::atoi(strAll.c_str() + n + strWord.size() + 2);
}

// Returns the rest of the first "<word> ..." line.
std::string RequestedFlags(const std::string& strWord, const std::string& strDefault)
{
    const std::string strAll = Requests();
    const size_t n = strAll.find("\n" + strWord + " ");
    if (n == std::string::npos)
        return strDefault;
    const size_t nStart = n + strWord.size() + 2;
    // The newline search always succeeds, because Requests ends the text with a newline. For
    // "libslots 101" it returns "101".
    return strAll.substr(nStart, strAll.find('\n', nStart) - nStart);
}

// These trees come from EquipListInit and NetConfigInit. Until then they are null, and
// EquipListRefresh and FillNetwork leave them alone.
CTreeCtrl* g_pLibraryTree = nullptr;
CTreeCtrl* g_pNetworkTree = nullptr;

// The network tree: the root and n devices with their addresses.
void FillNetwork(int nDevices)
{
    if (!g_pNetworkTree)
        return;
    // Rebuilt from scratch on each call, so a refresh never duplicates entries.
    g_pNetworkTree->DeleteAllItems();
    // The root uses images 0 and 1 and carries item data 2.
    HTREEITEM hRoot = g_pNetworkTree->InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM,
                                                 "Ethernet Network", 0, 1, 0, 0, 2, TVI_ROOT, TVI_LAST);
    for (int n = 0; n < nDevices; ++n)
        g_pNetworkTree->InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM,
                                   ("Device_" + std::to_string(n + 1) + " 192.168.1." + std::to_string(n + 10)).c_str(),
                                   2 + n % 6, 2 + n % 6, 0, 0, static_cast<LPARAM>(700 + n), hRoot, TVI_LAST);
    g_pNetworkTree->Expand(hRoot, TVE_EXPAND);
}

// Its destructor runs during static destruction when the module is unloaded, so "unload" is logged
// after every entry call.
struct CUnloadLogger
{
    ~CUnloadLogger() { Log("unload"); }
} g_unloadLogger;

} // namespace

#if defined(TARVIC_PLUGIN_MULTI_CONFIG)
// In the multi-config build every per-channel entry gets board and channel parameters first.
// BC_ARGS ends with a comma for entries that take more, and BC_ARGS0 is for entries that take
// nothing else.
#define BC_ARGS DWORD dwBoard, DWORD dwChannel,
#define BC_ARGS0 DWORD dwBoard, DWORD dwChannel
#define BC Bc(dwBoard, dwChannel)
#else
#define BC_ARGS
#define BC_ARGS0
// With no board or channel, BC is empty, and Log trims the space left before it.
#define BC std::string()
#endif

BOOL EquipListInit(CTreeCtrl* pTree)
{
    Log("EquipListInit tree=" + Ptr(pTree));
    g_pLibraryTree = pTree;
    return TRUE;
}
// The root is always built. "library 0" leaves it with no children, and the default is 2 devices,
// each with item data 500+n.
void EquipListRefresh()
{
    Log("EquipListRefresh");
    if (!g_pLibraryTree)
        return;
    g_pLibraryTree->DeleteAllItems();
    HTREEITEM hRoot = g_pLibraryTree->InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, "ETHERNETIP",
                                                 0, 1, 0, 0, 1, TVI_ROOT, TVI_LAST);
    const int nDevices = RequestedNumber("library", 2);
    for (int n = 0; n < nDevices; ++n)
        g_pLibraryTree->InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM,
                                   ("Device " + std::to_string(n + 1)).c_str(), 2 + n % 6, 2 + n % 6, 0, 0,
                                   static_cast<LPARAM>(500 + n), hRoot, TVI_LAST);
}
// Writes three names only when both arrays are given; the caller's arrays must hold at least three
// entries. The current choice is set separately.
void EquipListGetFilter(char (*pszNames)[50], int* pnValues, int* pnCurrent)
{
    Log("EquipListGetFilter");
    // Three orders, the second current.
    static const char* const kNames[] = {"By vendor", "By name", "By type"};
    for (int i = 0; i < 3 && pszNames && pnValues; ++i) {
        std::strcpy(pszNames[i], kNames[i]);
        pnValues[i] = i;
    }
    if (pnCurrent)
        *pnCurrent = 1;
}
void EquipListSetFilter(int nFilter) { Log("EquipListSetFilter " + std::to_string(nFilter)); }
BOOL EquipListAddEquipment(const char* psz) { Log(std::string("EquipListAddEquipment ") + (psz ? psz : "null")); return TRUE; }
void EquipListRemoveEquipment() { Log("EquipListRemoveEquipment"); }
// Each '1' gives TRUE and any other character FALSE, so "101" sets slots 0 to 2 to TRUE, FALSE,
// TRUE. A string shorter than six leaves the remaining slots as the caller had them.
void EquipListSupportedCommand(BOOL* pb)
{
    Log("EquipListSupportedCommand");
    const std::string strFlags = RequestedFlags("libslots", "111111");
    for (size_t i = 0; pb && i < 6 && i < strFlags.size(); ++i)
        pb[i] = strFlags[i] == '1';
}
// snprintf keeps at most dwSize-1 characters and always ends the text.
void EquipListGetFileFilterBoxString(char* psz, DWORD dwSize)
{
    Log("EquipListGetFileFilterBoxString " + std::to_string(dwSize));
    if (psz != nullptr && dwSize > 0)
        std::snprintf(psz, dwSize, "%s", "EDS|*.eds");
}
// The modified flag is reset before anything else. The tree and callbacks below still run when a
// "fail UserConfigOpen" request makes the entry answer FALSE.
BOOL UserConfigOpen(DWORD dwBoard, DWORD dwChannel, DWORD dwBoardType, CTreeCtrl* pTree, DWORD* pdwModified,
                    CInterfaceTagConsole* pTags)
{
    Log("UserConfigOpen " + std::to_string(dwBoard) + " " + std::to_string(dwChannel) + " " +
        std::to_string(dwBoardType) + " tree=" + Ptr(pTree) + " flag=" + Ptr(pdwModified) + " tags=" + Ptr(pTags));
    if (pdwModified)
        *pdwModified = 0;
    if (Requested("pump"))
        for (int i = 0; i < 3; ++i)
            PumpWaitingMessages();
    // The counts are tried from 1 upward, so the largest requested count up to 256 wins. "devices
    // 300" counts as none.
    int nDevices = 0;
    for (int n = 1; n <= 256; ++n)
        if (Requested("devices " + std::to_string(n)))
            nDevices = n;
    // The root and devices ask the program for their text and image. Devices are added only when a
    // tag console is given, each registered as a module with one 64-in, 64-out topic.
    if (pTree && nDevices > 0) {
        HTREEITEM hRoot = pTree->InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, LPSTR_TEXTCALLBACK,
                                            I_IMAGECALLBACK, I_IMAGECALLBACK, 0, 0, 1, TVI_ROOT, TVI_LAST);
        for (int n = 0; n < nDevices && pTags; ++n) {
            HTREEITEM hDevice = pTree->InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM,
                                                  LPSTR_TEXTCALLBACK, I_IMAGECALLBACK, I_IMAGECALLBACK, 0, 0,
                                                  static_cast<LPARAM>(100 + n), hRoot, TVI_LAST);
            // The tree item's handle serves as the module's equipment handle.
            pTags->ModuleBegin(reinterpret_cast<TAG_EQUIP_HANDLE>(hDevice), n + 1, -1, 1, 0);
            pTags->AddTopic("Block", 0, "K1", 64, 64);
            pTags->ModuleEnd();
        }
        pTree->Expand(hRoot, TVE_EXPAND);
    }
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
        // Logs three of the host's parameters, read through the pointer copied in
        // UserConfigSetInfo.
        if (g_info.pTpfInParam) {
            const auto* pHost = reinterpret_cast<const ST_TPF_IN_PARAM*>(g_info.pTpfInParam);
            Log("host DeviceName=" + pHost->DeviceName.str() + " ProjectOpeningMode=" + pHost->ProjectOpeningMode.str() +
                " OutputDataWordRootString=" + pHost->OutputDataWordRootString.str());
        }
    }
    return Result("UserConfigOpen");
}
void EquipListOnProperty() { Log("EquipListOnProperty"); }
// Without an output interface this answers FALSE whatever stub.txt says. With one, it announces
// itself before honouring "fail InitDLL".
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
// Copies the structure itself, not the data its pointers refer to. UserConfigOpen later calls
// through those pointers.
void UserConfigSetInfo(ST_CONFIG_INFO* p)
{
    if (!p) {
        Log("UserConfigSetInfo null");
        return;
    }
    g_info = *p;
    // The address, when given, is read as four bytes.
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
// Left out of builds that define STUB_NO_DELETE.
void DeleteChannelConfig(DWORD dwBoard, DWORD dwChannel, DWORD dwType)
{
    Log("DeleteChannelConfig " + std::to_string(dwBoard) + " " + std::to_string(dwChannel) + " " +
        std::to_string(dwType));
}
#endif
BOOL UserConfigSetInterfaceApParam(void*) { Log("UserConfigSetInterfaceApParam"); return TRUE; }
#if !defined(STUB_NO_CUSTOM_ADD)
// FALSE reports that the wizard was left by Cancel.
BOOL EquipListCustomAdd()
{
    Log("EquipListCustomAdd");
    return Requested("wizard cancelled") ? FALSE : TRUE;
}
#endif
// Fills two fixed entries, selects the first and shows the combo.
void EquipListShowCombo(CComboBox* pCombo)
{
    Log("EquipListShowCombo");
    if (!pCombo)
        return;
    pCombo->ResetContent();
    pCombo->AddString("Display Only Devices");
    pCombo->AddString("Display Modules and Chassis");
    pCombo->SetCurSel(0);
    pCombo->ShowWindow(SW_SHOW);
}
void EquipListComboChanged(CComboBox*) { Log("EquipListComboChanged"); }
// The flag is set to 1 and the module appended even when "fail UserConfigGetROModule" makes the
// entry answer FALSE.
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

// With "saving clears", a successful save appends "modified 0" once, so UserConfigIsModified
// answers FALSE from its next call on. The leading newline keeps the request on its own line even
// if the file lacks a final newline.
BOOL UserConfigSave(BC_ARGS0)
{
    Log("UserConfigSave " + BC);
    const BOOL bSaved = Result("UserConfigSave");
    if (bSaved && Requested("saving clears") && !Requested("modified 0"))
        std::ofstream(StubDir() + "/stub.txt", std::ios::app) << "\nmodified 0\n";
    return bSaved;
}
void UserConfigClose(BC_ARGS0) { Log("UserConfigClose " + BC); }
BOOL UserConfigIsModified(BC_ARGS0)
{
    Log("UserConfigIsModified " + BC);
    return Requested("modified 0") ? FALSE : TRUE;
}
void UserConfigOnCommand(BC_ARGS UINT nId)
{
    Log("UserConfigOnCommand " + BC + std::to_string(nId));
    // Shows dialog 29901 modally and logs what DoModal returned.
    if (nId == 20005 && Requested("sheet")) {
        CDialog dlg(29901);
        const INT_PTR nResult = dlg.DoModal();
        Log("sheet ended " + std::to_string(nResult));
    }
}
// Always answers TRUE; only the value written through pdw changes.
BOOL UserConfigOnSupportedCommand(BC_ARGS UINT nId, DWORD* pdw)
{
    Log("UserConfigOnSupportedCommand " + BC + std::to_string(nId));
    if (pdw)
        *pdw = Requested("unsupported " + std::to_string(nId)) ? 0 : 1;
    return TRUE;
}
// The default image is 7. Values are tried from 0 to 99, so the largest requested value below 100
// wins, and "image 150" is ignored.
void UserConfigGetTreeImage(BC_ARGS TREE_ITEM_DATA data, DWORD* pdw)
{
    Log("UserConfigGetTreeImage " + BC + std::to_string(data));
    if (pdw)
        *pdw = 7;
    for (int n = 0; n < 100; ++n)
        if (pdw && Requested("image " + std::to_string(n)))
            *pdw = static_cast<DWORD>(n);
}
void UserConfigGetTreeString(BC_ARGS TREE_ITEM_DATA data, char* psz)
{
    Log("UserConfigGetTreeString " + BC + std::to_string(data));
    if (psz && Requested("longtext"))
        std::memset(psz, 'x', 300); // the program's buffer, without an end
    else if (psz)
        std::strcpy(psz, "node");
}
void UserConfigDropFromEquipList(BC_ARGS TREE_ITEM_DATA data) { Log("UserConfigDropFromEquipList " + BC + std::to_string(data)); }
void UserConfigDropFromOnLineList(BC_ARGS TREE_ITEM_DATA data) { Log("UserConfigDropFromOnLineList " + BC + std::to_string(data)); }
// Writes the listing without its terminating NUL. The throw comes after the write, so the line is
// already in the file when the exception leaves.
void UserConfigWriteChannelLSTFile(BC_ARGS CFile* p)
{
    Log("UserConfigWriteChannelLSTFile " + BC + "file=" + Ptr(p));
    static const char kText[] = "Stub " STUB_NAME " channel listing\r\n";
    if (p)
        p->Write(kText, sizeof kText - 1);
    if (Requested("throw listing"))
        throw CFileException(CFileException::diskFull);
}
#if !defined(STUB_NO_DIAG)
// Left out of builds that define STUB_NO_DIAG.
BOOL UserConfigOnDiag(BC_ARGS int nMode)
{
    Log("UserConfigOnDiag " + BC + std::to_string(nMode));
    return TRUE;
}
#endif
void UserConfigUpdateIP(BC_ARGS const BYTE* pby)
{
    // Logs only the first and last bytes of the address, for example "192.9".
    Log("UserConfigUpdateIP " + BC + (pby ? std::to_string(pby[0]) + "." + std::to_string(pby[3]) : "null"));
}
void EquipListCopy(BC_ARGS TREE_ITEM_DATA data) { Log("EquipListCopy " + BC + std::to_string(data)); }
// Fills 3 devices unless "scan <n>" says otherwise, between a start message and a finish message.
void NetConfigGetNetwork(BC_ARGS TREE_ITEM_DATA data)
{
    Log("NetConfigGetNetwork " + BC + std::to_string(data));
    if (g_pOutput)
        g_pOutput->WriteMessage(CString("Network detection started."), 2);
    FillNetwork(RequestedNumber("scan", 3));
    if (g_pOutput)
        g_pOutput->WriteMessage(CString("Network detection finished."), 2);
}
BOOL NetConfigInit(BC_ARGS CTreeCtrl* p)
{
    Log("NetConfigInit " + BC + "tree=" + Ptr(p));
    g_pNetworkTree = p;
    return TRUE;
}
// Without a "network <n>" request, only the root is shown.
void NetConfigRefresh(BC_ARGS0)
{
    Log("NetConfigRefresh " + BC);
    FillNetwork(RequestedNumber("network", 0));
}
// Reads the same way as EquipListSupportedCommand, over five slots with 1 or 0.
void NetConfigSupportedCommand(BC_ARGS DWORD* pdw)
{
    Log("NetConfigSupportedCommand " + BC);
    const std::string strFlags = RequestedFlags("netslots", "11111");
    for (size_t i = 0; pdw && i < 5 && i < strFlags.size(); ++i)
        pdw[i] = strFlags[i] == '1' ? 1 : 0;
}
void NetConfigImport(BC_ARGS0) { Log("NetConfigImport " + BC); }
void NetConfigOnProperty(BC_ARGS0) { Log("NetConfigOnProperty " + BC); }
void NetConfigCopy(BC_ARGS TREE_ITEM_DATA data) { Log("NetConfigCopy " + BC + std::to_string(data)); }
void NetConfigOnLine(BC_ARGS0) { Log("NetConfigOnLine " + BC); }
