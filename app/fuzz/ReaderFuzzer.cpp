// libFuzzer entry for the program's file readers: the same bytes as the
// catalogue "EIP_Consoleinfo.xml", a configuration's "configuration.ini", the
// host's "TPF_IN.XML" and the previous "TPF_OUT.XML".
#include "AppInfo.h"
#include "ConfigSettings.h"
#include "ConsoleApp.h"
#include "ConsoleXmlDocument.h"
#include "TpfOutReader.h"

#include "platform/MessageBox.h"

#include "tarvic/TempDir.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    static CTempDir dir;
    static bool bInit = [] {
        SetMessageBoxHandler([](const CString&, const CString&, UINT nType) { return DefaultMessageBoxAnswer(nType); });
        return true;
    }();
    (void)bInit;
    const std::string strData(reinterpret_cast<const char*>(pData), nSize);
    CTempDir::WriteText(dir.Path() / CAppInfo::FILE_NAME, strData);
    CTempDir::WriteText(dir.Path() / CConfigSettings::FILE_NAME, strData);

    static CConsoleApp app;
    static CConsoleXmlDocument doc;
    // The catalogue is some 17 MB of fixed tables: made anew in the same memory for each input,
    // not allocated again (mapping and faulting its pages in took most of a run).
    alignas(CAppInfo) static unsigned char infoSpace[sizeof(CAppInfo)];
    static CAppInfo* pInfo = nullptr;
    if (pInfo != nullptr)
        std::destroy_at(pInfo);
    pInfo = std::construct_at(reinterpret_cast<CAppInfo*>(infoSpace));
    pInfo->Load(dir.Path().string(), nSize % 2 == 0 ? 4 : 0, doc);
    app.SetConfigDirectory(dir.Path().string());
    app.SetLaunchMode(nSize % 3 == 0 ? LAUNCH_TPF_IN : LAUNCH_STEP_DEV);
    app.GetSettings().Read();

    // The host's file is deleted by the load: it is written for each read.
    app.CreateXmlDocument();
    CTempDir::WriteText(dir.Path() / CTpfIn::FILE_NAME, strData);
    app.GetTpfIn().Load(dir.Path().string().c_str());
    CTempDir::WriteText(dir.Path() / CTpfOut::FILE_NAME, strData);
    app.GetTpfIn().GetParams().ProjectRelatedPath = dir.Path().string();
    CTpfOutReader reader(app);
    reader.IsToBeSynchronized();
    return 0;
}
