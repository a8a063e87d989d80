// Loading a full catalogue: 255 board types of 10 channels, 254 protocols, channel types of 250 protocols.
#include "AppInfo.h"
#include "ConsoleXmlDocument.h"

#include "tarvic/TempDir.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// Builds the catalogue as one XML string: 20 channel types of 250 protocol references each, 255
// boards of 10 channels, one help entry and 254 protocol descriptions.
std::string FullCatalogue()
{
    std::string s = "<CONSOLE_INFO title=\"Bench\"><CHANNEL_TYPE_DEFINITION>";
    for (int t = 0; t < 20; ++t) {
        s += "<CHANNEL_TYPE type=\"" + std::to_string(t) + "\" type_string=\"Type " + std::to_string(t) + "\">";
        for (int p = 0; p < 250; ++p)
            s += "<PROTOCOL identifier=\"" + std::to_string((p + t) % 254) + "\"/>";
        s += "</CHANNEL_TYPE>";
    }
    s += "</CHANNEL_TYPE_DEFINITION><BOARD_DEFINITION>";
    for (int b = 0; b < 255; ++b) {
        s += "<BOARD identifier=\"" + std::to_string(b) + "\" name=\"Board " + std::to_string(b) +
             "\" identification_gb=\"Board type " + std::to_string(b) + "\" number_of_channel=\"10\">";
        for (int c = 0; c < 10; ++c)
            s += "<CHANNEL number=\"" + std::to_string(c) + "\" type=\"" + std::to_string(c % 20) +
                 "\"><ADD_PROTOCOL identifier=\"" + std::to_string((b + c) % 254) +
                 "\"/><DELETE_PROTOCOL identifier=\"" + std::to_string(c) + "\"/></CHANNEL>";
        s += "</BOARD>";
    }
    s += "</BOARD_DEFINITION><HELP_DEFINITION chm=\"h.html\"><HELP identifier=\"1\" name=\"Main GUI\"/></HELP_DEFINITION>";
    for (int p = 0; p < 254; ++p)
        s += "<PROTOCOL_DESCRIPTION identifier=\"" + std::to_string(p) +
             "\" configuration=\"By_DLL\" manufacturer=\"M\" name=\"P" + std::to_string(p) + "\" name_fr=\"P" +
             std::to_string(p) + "\" dll_name=\"libp.so\" dll_name_fr=\"libp.so\"/>";
    s += "</CONSOLE_INFO>";
    return s;
}

void BM_LoadFullCatalogue(benchmark::State& state)
{
    // The catalogue file is written once, outside the timed loop, so each iteration measures only
    // the Load call.
    CTempDir dir;
    CTempDir::WriteText(dir.Path() / CAppInfo::FILE_NAME, FullCatalogue());
    // One XML document object serves every iteration, while a new CAppInfo is made each time, so
    // each Load starts from an empty CAppInfo.
    CConsoleXmlDocument doc;
    for (auto _ : state) {
        auto pInfo = std::make_unique<CAppInfo>();
        bool ok = pInfo->Load(dir.Path().string(), 4, doc);
        // Keeps the result in use so the Load call is not optimised away; a failed load marks the
        // run with an error instead of a plain time.
        benchmark::DoNotOptimize(ok);
        if (!ok)
            state.SkipWithError("the catalogue did not load");
    }
}
BENCHMARK(BM_LoadFullCatalogue)->Unit(benchmark::kMillisecond);

}
