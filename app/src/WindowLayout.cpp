/*
 * Keeps the workspace width, output height and normal frame rectangle in the "Layout" section of a
 * profile file beside the registry store. Read starts from defaults and takes only whole numbers
 * from a small regular file, clamped to the given screen. Write builds the whole text, writes it
 * to a newly made temporary file and renames that over the target. A failed write leaves the old
 * file in place.
 */
#include "WindowLayout.h"

#include "platform/NewFile.h"
#include "platform/ProfileFile.h"
#include "platform/Registry.h"
#include "platform/SaveTransaction.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
const char kSection[] = "Layout";

// A whole decimal number, or nothing.
std::optional<int> ReadNumber(const char* pszKey, const std::string& strFile)
{
    char sz[32] = {};
    const DWORD n = GetPrivateProfileString(kSection, pszKey, "", sz, sizeof(sz), strFile.c_str());
    // n counts the copied characters; 31 means the value may have been cut, so it is rejected.
    if (n == 0 || n >= sizeof(sz) - 1)
        return std::nullopt;
    int v = 0;
    // The whole text must parse: "12x" or " 12" fail, while "-40" passes.
    const auto [p, ec] = std::from_chars(sz, sz + n, v);
    if (ec != std::errc() || p != sz + n)
        return std::nullopt;
    return v;
}
} // namespace

CString CWindowLayout::DefaultPath()
{
    return CString((fs::path(RegistryStorePath()).parent_path() / FILE_NAME).string().c_str());
}

int CWindowLayout::OutputDefault(const CRect& rcScreen)
{
    // A 1080-pixel-high screen gives at least 180.
    return std::max<int>(OUTPUT_DEFAULT, rcScreen.Height() / 6);
}

void CWindowLayout::Read(const CString& strPath, const CRect& rcScreen)
{
    *this = CWindowLayout();
    // Starting from defaults means any missing or bad key keeps its default.
    m_nOutputHeight = OutputDefault(rcScreen);
    std::error_code ec;
    const std::string strFile = strPath.str();
    const auto nSize = fs::file_size(strFile, ec);
    // A missing file fails file_size, so nothing else is read.
    if (ec || !fs::is_regular_file(strFile, ec) || nSize > static_cast<std::uintmax_t>(MAX_FILE_SIZE))
        return;
    // The MIN_EXTENT floor keeps each clamp's upper bound at or above its lower bound.
    const int cxScreen = std::max<int>(rcScreen.Width(), MIN_EXTENT);
    const int cyScreen = std::max<int>(rcScreen.Height(), MIN_EXTENT);
    if (auto v = ReadNumber("WorkspaceWidth", strFile))
        m_nWorkspaceWidth = std::clamp(*v, MIN_EXTENT, cxScreen);
    if (auto v = ReadNumber("OutputHeight", strFile))
        m_nOutputHeight = std::clamp(*v, MIN_EXTENT, cyScreen);
    auto x = ReadNumber("FrameLeft", strFile);
    auto y = ReadNumber("FrameTop", strFile);
    auto cx = ReadNumber("FrameWidth", strFile);
    auto cy = ReadNumber("FrameHeight", strFile);
    // All four keys and a positive size are needed. For example, on a 1920x1080 screen at 0,0,
    // left 1800 with width 400 keeps the width and moves left to 1520.
    if (x && y && cx && cy && *cx > 0 && *cy > 0) {
        // The frame fits the screen and starts on it.
        const int w = std::min(*cx, cxScreen);
        const int h = std::min(*cy, cyScreen);
        const int l = std::clamp(*x, static_cast<int>(rcScreen.left), static_cast<int>(rcScreen.left) + cxScreen - w);
        const int t = std::clamp(*y, static_cast<int>(rcScreen.top), static_cast<int>(rcScreen.top) + cyScreen - h);
        m_rcNormal = CRect(l, t, l + w, t + h);
    }
}

BOOL CWindowLayout::Write(const CString& strPath) const
{
    const fs::path path(strPath.str());
    std::error_code ec;
    if (path.has_parent_path())
        fs::create_directories(path.parent_path(), ec);
    std::string strText = "[Layout]\r\n";
    strText += "WorkspaceWidth=" + std::to_string(m_nWorkspaceWidth) + "\r\n";
    strText += "OutputHeight=" + std::to_string(m_nOutputHeight) + "\r\n";
    // An empty rectangle writes no frame keys, so the next Read keeps the default frame.
    if (!m_rcNormal.IsRectEmpty()) {
        strText += "FrameLeft=" + std::to_string(m_rcNormal.left) + "\r\n";
        strText += "FrameTop=" + std::to_string(m_rcNormal.top) + "\r\n";
        strText += "FrameWidth=" + std::to_string(m_rcNormal.Width()) + "\r\n";
        strText += "FrameHeight=" + std::to_string(m_rcNormal.Height()) + "\r\n";
    }
    fs::path temp = path;
    temp += ".tmp";
    {
        // Made new: nothing planted under the temporary's name is written through.
        const int fd = tarvic::CreateNewFile(temp.string(), O_WRONLY);
        if (fd < 0)
            return FALSE;
        const bool bWritten = tarvic::WriteAllBytes(fd, strText.data(), strText.size());
        // A failed close counts as a failed write.
        if (::close(fd) != 0 || !bWritten) {
            fs::remove(temp, ec);
            return FALSE;
        }
    }
    // The rename replaces the target in one step; on failure the temporary file is removed and the
    // target is left as it was.
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        return FALSE;
    }
    return TRUE;
}
