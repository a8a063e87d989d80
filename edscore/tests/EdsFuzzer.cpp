// libFuzzer entry: the bytes as an EDS file, analysed with the full keyword list
// of the installed device library; then the model built from it is put to work.
#include "EdsModelExercise.h"

#include "edscore/AnalyzeEDS.h"
#include "edscore/EdsServices.h"

#include "vantor/AppParamGroup.h"
#include "vantor/AppStreamXML.h"
#include "vantor/AppToolsXML.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

CAnalyzeEDS* Analyzer()
{
    static std::unique_ptr<CAppParamGroup> s_pLibrary;
    static std::unique_ptr<CAnalyzeEDS> s_pAnalyzer;
    if (s_pAnalyzer == nullptr) {
        const std::string dir = std::string(TARVIC_SOURCE_DIR) + "/data/xml/";
        CAppToolsXML::SetPath(dir.c_str());
        CAppToolsXML::SetSchemaPath(dir.c_str());
        s_pLibrary.reset(CAppStreamXML::Load("lib_tcp", nullptr, "SYS_ROOT"));
        ST_EDS_SERVICES services;
        services.pLibraryRoot = s_pLibrary.get();
        SetEdsServices(services);
        s_pAnalyzer = std::make_unique<CAnalyzeEDS>();
        if (!s_pAnalyzer->Init(CAnalyzeEDS::EN_MODE_FULL)) {
            std::fprintf(stderr, "the keyword list of %slib_tcp.xml cannot be used\n", dir.c_str());
            std::abort();
        }
    }
    return s_pAnalyzer.get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    CAppParamGroup root;
    BOOL bWarning = FALSE;
    Analyzer()->RunMemory("fuzz.eds", pData, nSize, &root, &bWarning);
    ExerciseEdsModel(root);
    return 0;
}
