// libFuzzer entry for a save's journal: the bytes as the journal of a configuration folder that lies
// beside the device library and a folder of the user's; a start's recovery runs over it. Whatever
// the journal says, nothing of the user's folder changes and no link is followed; nor does anything
// of the library, unless the journal holds the library's own identity, which no journal planted
// from elsewhere knows (an abort says so). The field "7:@config" in the bytes stands for the configuration
// folder's identity, so that the entries of a journal bound to its folder are reached too.
#include "platform/SaveTransaction.h"

#include "tarvic/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sys/stat.h>
#include <string>

namespace {

namespace fs = std::filesystem;

void Put(const fs::path& path, const std::string& strText)
{
    std::ofstream(path, std::ios::binary) << strText;
}

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

unsigned long long Identity(const fs::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? static_cast<unsigned long long>(st.st_ino) : 0;
}

// Every entry of a folder (not below it): its name, kind, identity and contents.
std::map<std::string, std::string> Contents(const fs::path& folder)
{
    std::map<std::string, std::string> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::file_status status = it->symlink_status(ec);
        entries[it->path().filename().string()] = std::to_string(static_cast<int>(status.type())) + " " +
            std::to_string(Identity(it->path())) + " " + (fs::is_regular_file(status) ? Read(it->path()) : "");
    }
    return entries;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const fs::path root = tarvic::fuzz::Folder().Path();
    const fs::path config = root / "config";
    const fs::path library = root / "library";
    const fs::path outside = root / "outside";
    static const bool s_bMade = [&] {
        fs::create_directories(outside);
        Put(outside / "victim", "not ours");
        Put(outside / (std::string("victim") + TEMP_FILE_MARK + "1"), "not ours either");
        tarvic::SetSaveRootFolder(SAVE_ROOT_LIBRARY, library.string(), {"catalogue.xml"});
        return true;
    }();
    (void)s_bMade;
    // The two folders as a save cut short leaves them, with links out planted among them.
    std::error_code ec;
    fs::remove_all(config, ec);
    fs::remove_all(library, ec);
    fs::create_directories(config / "EDS");
    fs::create_directories(config / (std::string("EDS") + TEMP_FILE_MARK + "-old"));
    fs::create_directories(library);
    Put(config / "a.bin", "new a");
    Put(config / (std::string("a.bin") + TEMP_FILE_MARK + "-old-1-0"), "old a");
    Put(config / "EDS" / "y.eds", "new eds");
    Put(config / (std::string("EDS") + TEMP_FILE_MARK + "-old") / "x.eds", "old eds");
    Put(library / "catalogue.xml", "new catalogue");
    Put(library / (std::string("catalogue.xml") + TEMP_FILE_MARK + "-old-1-0"), "old catalogue");
    fs::create_directory_symlink(outside, config / "out", ec);
    fs::create_symlink(outside / "victim", config / "link.bin", ec);
    std::string strJournal(reinterpret_cast<const char*>(pData), nSize);
    const std::string strConfigId = std::to_string(Identity(config));
    const std::string strConfigField = std::to_string(strConfigId.size()) + ":" + strConfigId;
    for (size_t n; (n = strJournal.find("7:@config")) != std::string::npos;)
        strJournal.replace(n, 9, strConfigField);
    Put(config / SAVE_JOURNAL_NAME, strJournal);
    const std::string strLibraryId = std::to_string(Identity(library));
    const std::map<std::string, std::string> libraryBefore = Contents(library);

    tarvic::RecoverUnfinishedSave(config.string());

    if (Read(outside / "victim") != "not ours" ||
        Read(outside / (std::string("victim") + TEMP_FILE_MARK + "1")) != "not ours either" ||
        std::distance(fs::directory_iterator(outside), fs::directory_iterator()) != 2)
        std::abort();
    if (strJournal.find(strLibraryId) == std::string::npos && Contents(library) != libraryBefore)
        std::abort();
    return 0;
}
