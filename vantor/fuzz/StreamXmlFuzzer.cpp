// libFuzzer entry for XML parameter files: the bytes as a file of the XML folder, read by
// CAppStreamXML::Load with class profiles. A bad file may only end in the library's own exception.
#include "vantor/AppException.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"
#include "vantor/AppStreamXML.h"
#include "vantor/AppToolsXML.h"

#include "tarvic/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    static const bool s_bReady = [] {
        const std::string strFolder = tarvic::fuzz::Folder().Path().string() + "/";
        CAppToolsXML::SetPath(strFolder.c_str());
        CAppToolsXML::SetSchemaPath(strFolder.c_str());
        tarvic::fuzz::WriteInput("EIP-schDescription.xdr", reinterpret_cast<const std::uint8_t*>("<Schema/>\n"), 10);
        return true;
    }();
    (void)s_bReady;
    tarvic::fuzz::WriteInput("Input.xml", pData, nSize);
    for (const char* pszKey : {"SYS_ROOT", "ROOT"}) {
        try {
            CAppResources resources;
            resources.Init();
            std::unique_ptr<CAppParamGroup> pRoot(CAppStreamXML::Load("Input", &resources, pszKey));
        } catch (const CAppException&) {
        }
    }
    return 0;
}
