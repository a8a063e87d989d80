// DynDevice_DownloadFtp: uploads one file to the module by FTP (binary, active mode).
// Independent of the EtherNet/IP stack.
#include <cstdio>
#include <string>

#include <curl/curl.h>
#include <sys/stat.h>

#include <nethra/Nethra.h>

#include "FtpSettings.h"

namespace {

constexpr const char* kAgentName = "Kelto_FTP";

// Flags bytes below 0x20 and DEL; bytes of 0x80 and above pass, so UTF-8 names are accepted.
bool HasControlCharacter(const std::string& str)
{
    for (unsigned char c : str) {
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

// The remote name is the local base name: no separators, no "." or "..".
bool IsPlainFileName(const std::string& str)
{
    return !str.empty() && str != "." && str != ".." && str.find('/') == std::string::npos &&
           str.find('\\') == std::string::npos && !HasControlCharacter(str);
}

// A remote directory never climbs: a ".." component (with either separator) is
// refused, as the server would otherwise be sent somewhere else than configured.
bool HasParentComponent(const std::string& str)
{
    // Splits on both separators and compares each whole component with ".."; the loop runs to
    // nStart == size, so the last component is checked too. Example: a\..\b is refused, while
    // a/..b and ./a pass.
    size_t nStart = 0;
    while (nStart <= str.size()) {
        size_t nEnd = str.find_first_of("/\\", nStart);
        if (nEnd == std::string::npos)
            nEnd = str.size();
        if (str.compare(nStart, nEnd - nStart, "..") == 0)
            return true;
        nStart = nEnd + 1;
    }
    return false;
}

// Keeps letters, digits, - _ . ~ (and '/' when bKeepSlash is set) and writes every other byte as %
// plus two uppercase hex digits, so a space becomes %20.
std::string PercentEncode(const std::string& str, bool bKeepSlash)
{
    static const char* s_pszHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : str) {
        const bool bPlain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '_' || c == '.' || c == '~' || (bKeepSlash && c == '/');
        if (bPlain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += s_pszHex[c >> 4];
            out += s_pszHex[c & 15];
        }
    }
    return out;
}

// URL of the file in the remote directory; the directory is entered with one CWD.
std::string BuildUrl(DWORD dwAdrIP, std::string strDirectory, const std::string& strFile)
{
    // Backslashes become slashes first, so a Windows-style directory works.
    for (char& c : strDirectory) {
        if (c == '\\')
            c = '/';
    }
    std::string strPath;
    // Example: "/data/in/" gives "%2Fdata/in" once the trailing slash is dropped below, and
    // "data\in" gives "data/in".
    if (!strDirectory.empty() && strDirectory.front() == '/') {
        // An absolute directory: the leading slash must survive as %2F.
        strPath = "%2F" + PercentEncode(strDirectory.substr(1), true);
    } else {
        strPath = PercentEncode(strDirectory, true);
    }
    while (!strPath.empty() && strPath.back() == '/')
        strPath.pop_back();
    char szHost[32];
    // dwAdrIP is read most significant byte first: 0x0A000005 becomes 10.0.0.5.
    std::snprintf(szHost, sizeof szHost, "%u.%u.%u.%u", (dwAdrIP >> 24) & 0xFF, (dwAdrIP >> 16) & 0xFF,
                  (dwAdrIP >> 8) & 0xFF, dwAdrIP & 0xFF);
    std::string strUrl = std::string("ftp://") + szHost + "/";
    if (!strPath.empty())
        strUrl += strPath + "/";
    // The file name is encoded without keeping slashes; IsPlainFileName has already refused them.
    return strUrl + PercentEncode(strFile, false);
}

// Credentials are read on every call, and the local path must name a regular file. Missing
// credentials, a file that cannot be opened and any transfer error all come back as false.
bool Upload(DWORD dwAdrIP, const std::string& strFile, const std::string& strLocalPath, const std::string& strDirectory)
{
    std::string strUser;
    std::string strPassword;
    if (!nethra::ReadFtpCredentials(strUser, strPassword))
        return false;
    FILE* pFile = std::fopen(strLocalPath.c_str(), "rb");
    if (!pFile)
        return false;
    struct stat st {};
    if (::fstat(fileno(pFile), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(pFile);
        return false;
    }
    // The static makes curl_global_init run once per process; if it failed, every later upload
    // fails too.
    static const bool s_bCurl = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    CURL* pCurl = s_bCurl ? curl_easy_init() : nullptr;
    if (!pCurl) {
        std::fclose(pFile);
        return false;
    }
    const std::string strUrl = BuildUrl(dwAdrIP, strDirectory, strFile);
    curl_easy_setopt(pCurl, CURLOPT_URL, strUrl.c_str());
    curl_easy_setopt(pCurl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(pCurl, CURLOPT_USERAGENT, kAgentName);
    curl_easy_setopt(pCurl, CURLOPT_USERNAME, strUser.c_str());
    curl_easy_setopt(pCurl, CURLOPT_PASSWORD, strPassword.c_str());
    curl_easy_setopt(pCurl, CURLOPT_FTPPORT, "-"); // active mode
    // One CWD to the whole directory path and then the upload by file name, matching the URL from
    // BuildUrl. The directory must already exist, since none are created.
    curl_easy_setopt(pCurl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(pCurl, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR_NONE));
    curl_easy_setopt(pCurl, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(pCurl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(pCurl, CURLOPT_READDATA, pFile);
    curl_easy_setopt(pCurl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(st.st_size));
    // Timeouts then raise no signals, so the transfer can run from a thread.
    curl_easy_setopt(pCurl, CURLOPT_NOSIGNAL, 1L);
    // The limits are 10 s to connect, 10 s for the server to connect back in active mode, and 300
    // s for the whole transfer.
    curl_easy_setopt(pCurl, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(pCurl, CURLOPT_ACCEPTTIMEOUT_MS, 10000L);
    curl_easy_setopt(pCurl, CURLOPT_TIMEOUT, 300L);
    const CURLcode eRc = curl_easy_perform(pCurl);
    // The connection and the session are closed whatever the outcome.
    curl_easy_cleanup(pCurl);
    std::fclose(pFile);
    return eRc == CURLE_OK;
}

} // namespace

// Argument and name checks fail with STAT_PAR before any network use; every failure of the upload
// itself gives STAT_BUG.
DWORD DynDevice_DownloadFtp(DWORD dwAdrIP, const char* pszFileName, const char* pszLocalFolder,
                            const char* pszRemoteDirectory, DWORD* pdwStatus)
{
    if (!pdwStatus)
        return 0;
    if (dwAdrIP == 0 || !pszFileName || !pszLocalFolder || !pszRemoteDirectory) {
        *pdwStatus = STAT_PAR;
        return 0;
    }
    const std::string strFile(pszFileName);
    const std::string strDirectory(pszRemoteDirectory);
    if (!IsPlainFileName(strFile) || HasControlCharacter(strDirectory) || HasParentComponent(strDirectory)) {
        *pdwStatus = STAT_PAR;
        return 0;
    }
    std::string strLocalPath(pszLocalFolder);
    // An empty folder leaves the bare file name, which is resolved against the current directory.
    if (!strLocalPath.empty() && strLocalPath.back() != '/')
        strLocalPath += '/';
    strLocalPath += strFile;
    if (!Upload(dwAdrIP, strFile, strLocalPath, strDirectory)) {
        *pdwStatus = STAT_BUG;
        return 0;
    }
    *pdwStatus = STAT_OK;
    return 1;
}
