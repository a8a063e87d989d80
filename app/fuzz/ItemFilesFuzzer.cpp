// libFuzzer entry for the item files "ConfTag<board>_<channel>.Def"/".Bin" as a
// channel reads them, over one declared device. The input is the dictionary's
// length (4 bytes, little-endian), the dictionary, then the data file.
#include "TagDatabase.h"

#include "platform/MessageBox.h"

#include "tarvic/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// Writes the two item files under the names a channel on board 1, channel 0 reads, declares one
// device, then loads them. Example: a prefix of 10 followed by 6 more bytes gives nRest 6 and
// nDefSize 6, so the ".Bin" file is empty.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    // Installed once per process: any message box raised while loading answers with the default
    // for its type instead of waiting for a user.
    static bool bInit = [] {
        SetMessageBoxHandler([](const CString&, const CString&, UINT nType) { return DefaultMessageBoxAnswer(nType); });
        return true;
    }();
    (void)bInit;
    std::uint32_t nDef = 0;
    if (nSize >= 4)
        std::memcpy(&nDef, pData, 4);
    // With fewer than 4 bytes, nDef stays 0 and nRest is 0, so both files are written empty.
    const std::size_t nRest = nSize >= 4 ? nSize - 4 : 0;
    const std::size_t nDefSize = nDef < nRest ? nDef : nRest;
    // pData + (nSize - nRest) skips the 4-byte prefix; when nSize < 4 it points at the end of the
    // input with a size of 0.
    tarvic::fuzz::WriteInput("ConfTag1_0.Def", pData + (nSize - nRest), nDefSize);
    tarvic::fuzz::WriteInput("ConfTag1_0.Bin", pData + (nSize - nRest) + nDefSize, nRest - nDefSize);

    CTagDatabase db;
    db.SetBoard(1);
    db.SetChannel(0);
    ST_TAG_DATABASE_LINKS links;
    // The configuration folder is the folder WriteInput filled, so LoadConfTag finds the two files
    // written above.
    links.getConfigFolder = [] { return CString(tarvic::fuzz::Folder().File("").c_str()); };
    links.getLimits = [](DWORD& dwOutput, DWORD& dwInput, DWORD& dwMax, BYTE& byAlignment) {
        dwOutput = 0;
        dwInput = 4096;
        dwMax = 128;
        byAlignment = 2;
    };
    links.getProtocol = [] { return CTagDatabase::PROTOCOL_ETHERNET_IP; };
    db.SetLinks(std::move(links));
    db.ModuleBegin(100, 1, -1, 1, 0);
    db.AddTopic("Input", 0, "C1", 16, 0);
    db.AddTopic("Output", 0, "C2", 0, 32);
    db.ModuleEnd();
    db.LoadConfTag();
    return 0;
}
