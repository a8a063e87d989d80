#include "platform/DiskFull.h"

#include "platform/SaveTransaction.h"

#include <cerrno>
#include <climits>
#include <unistd.h>

namespace {

thread_local CDiskFullWatch* t_pWatch = nullptr;

// What the user knows a file by: a temporary ("<target>.tarvic-tmpXXXXXX") by its target, a save's journal
// by its folder.
std::string PlaceOf(const std::string& strPath)
{
    const size_t nSlash = strPath.find_last_of('/');
    const size_t nName = nSlash == std::string::npos ? 0 : nSlash + 1;
    if (strPath.compare(nName, std::string::npos, SAVE_JOURNAL_NAME) == 0)
        return nSlash == std::string::npos ? std::string(".") : nSlash == 0 ? std::string("/") : strPath.substr(0, nSlash);
    const size_t nMark = strPath.find(TEMP_FILE_MARK, nName);
    return nMark == std::string::npos || nMark == nName ? strPath : strPath.substr(0, nMark);
}

}

namespace tarvic {

bool IsDiskFull(int nErrno)
{
    return nErrno == ENOSPC || nErrno == EDQUOT;
}

int NoteFileError(int nErrno, const std::string& strPath)
{
    if (IsDiskFull(nErrno) && !strPath.empty())
        for (CDiskFullWatch* pWatch = t_pWatch; pWatch; pWatch = pWatch->m_pOuter)
            if (pWatch->m_strPlace.empty())
                pWatch->m_strPlace = PlaceOf(strPath);
    return nErrno;
}

int NoteFileErrorAt(int nErrno, int fd, const std::string& strName)
{
    if (!IsDiskFull(nErrno) || t_pWatch == nullptr)
        return nErrno;
    const std::string strPath = DescriptorPath(fd);
    if (strPath.empty())
        return nErrno;
    return NoteFileError(nErrno, strName.empty() ? strPath : strPath + "/" + strName);
}

std::string DescriptorPath(int fd)
{
    if (fd < 0)
        return {};
    char szPath[PATH_MAX];
    const std::string strLink = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(strLink.c_str(), szPath, sizeof szPath);
    // A file removed since reads "<path> (deleted)", and what is no file ("pipe:[...]") has no path.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof szPath || szPath[0] != '/')
        return {};
    return std::string(szPath, static_cast<size_t>(n));
}

}

CDiskFullWatch::CDiskFullWatch() : m_pOuter(t_pWatch)
{
    t_pWatch = this;
}

CDiskFullWatch::~CDiskFullWatch()
{
    // Watches end in the order they began (they live in frames).
    if (t_pWatch == this)
        t_pWatch = m_pOuter;
}
