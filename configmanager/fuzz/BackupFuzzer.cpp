// libFuzzer entry for the backup container (".apa"): its name read as the restore offers it,
// and its files restored into an empty folder. A damaged container leaves the folder empty and
// names no file outside it.
#include "ConfigManagerApp.h"
#include "platform/MessageBox.h"
#include "selvane/ConfigBackup.h"
#include "selvane/Selvane.h"

#include "tarvic/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    namespace fs = std::filesystem;
    static const fs::path s_target = [] {
        // The settings come from a store of the fuzzer's own, never the user's.
        ::setenv("TARVIC_REGISTRY", tarvic::fuzz::Folder().File("registry.ini").c_str(), 1);
        SetMessageBoxHandler([](const CString&, const CString&, UINT) { return IDOK; });
        GetConfigManagerApp().InitInstance();
        return tarvic::fuzz::Folder().Path() / "restore" / "target";
    }();
    const std::string strBackup = tarvic::fuzz::WriteInput("conf.apa", pData, nSize);
    std::string strName;
    ReadBackupName(strBackup.c_str(), strName);
    std::error_code ec;
    fs::remove_all(s_target.parent_path(), ec);
    fs::create_directories(s_target);
    if (!RestoreFiles(strBackup.c_str(), s_target.c_str()) && !fs::is_empty(s_target))
        std::abort(); // a refused container leaves the folder as it was
    // Nothing is written beside the target folder.
    for (const auto& entry : fs::directory_iterator(s_target.parent_path()))
        if (entry.path() != s_target)
            std::abort();
    return 0;
}
