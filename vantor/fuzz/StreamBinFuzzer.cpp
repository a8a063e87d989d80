// libFuzzer entry for binary parameter files: the bytes as a file that CAppStreamBin::Load
// reads, and as the memory image that MakeUndo loads into a tree. A bad file may only end in
// the library's own exception.
#include "vantor/AppException.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppStreamBin.h"

#include "tarvic/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const std::string strPath = tarvic::fuzz::WriteInput("params.bin", pData, nSize);
    try {
        std::unique_ptr<CAppParamGroup> pRoot(CAppStreamBin::Load(CString(strPath.c_str())));
    } catch (const CAppException&) {
    }
    try {
        CAppToolsBin::Memory stream;
        stream._Write(pData, static_cast<UINT>(nSize));
        stream.Seek(0);
        CAppParamGroup target;
        CAppStreamBin::MakeUndo(&stream, &target);
    } catch (const CAppException&) {
    }
    return 0;
}
