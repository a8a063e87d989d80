// libFuzzer entry for the main window's "layout.ini" as the next start reads it.
#include "WindowLayout.h"

#include "tarvic/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const std::string strPath = tarvic::fuzz::WriteInput(CWindowLayout::FILE_NAME, pData, nSize);
    CWindowLayout layout;
    layout.Read(CString(strPath.c_str()), CRect(0, 0, 1920, 1080));
    // What was read stays on the screen it was read for.
    const CRect& rc = layout.m_rcNormal;
    if ((!rc.IsRectEmpty() && (rc.left < 0 || rc.top < 0 || rc.right > 1920 || rc.bottom > 1080)) ||
        layout.m_nWorkspaceWidth < CWindowLayout::MIN_EXTENT || layout.m_nWorkspaceWidth > 1920 ||
        layout.m_nOutputHeight < CWindowLayout::MIN_EXTENT || layout.m_nOutputHeight > 1080)
        __builtin_trap();
    return 0;
}
