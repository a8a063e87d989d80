// nethra-cli: the driver's exports from a shell.
//   nethra-cli scan [wait-ms]        (3000 ms by default)
//   nethra-cli identity <ip>
//   nethra-cli getattr <ip> <class> <instance> <attribute> [connected]
//   nethra-cli ping <ip>
//   nethra-cli download <ip> <local-file> <remote-directory>
//   nethra-cli cco <ip> <configuration-folder>
#include <arpa/inet.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <nethra/Nethra.h>

namespace {

// Parses a subcommand in main and runs one driver export per invocation, printing results to
// stdout and failures to stderr. Most commands wrap their call in Start and Stop, which bring the
// interface and diagnostics up and down around that single request; ping and download call their
// export without Start. The exit code is 0 on success, 1 on a failed call or a nonzero general
// status, and 2 on bad usage. Addresses from ParseIp are host-order DWORDs, while station
// addresses from detection are converted with ntohl before printing.
constexpr unsigned long kScanWaitMs = 3000;

int Usage()
{
    std::fputs("usage: nethra-cli scan [wait-ms]\n"
               "       nethra-cli identity <ip>\n"
               "       nethra-cli getattr <ip> <class> <instance> <attribute> [connected]\n"
               "       nethra-cli ping <ip>\n"
               "       nethra-cli download <ip> <local-file> <remote-directory>\n"
               "       nethra-cli cco <ip> <configuration-folder>\n",
               stderr);
    return 2;
}

bool ParseIp(const char* psz, DWORD& rdw)
{
    in_addr a{};
    if (inet_pton(AF_INET, psz, &a) != 1)
        return false;
    rdw = ntohl(a.s_addr);
    return rdw != 0;
}

// Base 0 accepts decimal, 0x-prefixed hex and leading-zero octal; the whole string must be
// consumed, be non-empty, not overflow (errno) and not exceed ulMax.
bool ParseNumber(const char* psz, unsigned long ulMax, unsigned long& rul)
{
    char* pEnd = nullptr;
    errno = 0;
    rul = std::strtoul(psz, &pEnd, 0);
    return errno == 0 && pEnd && *pEnd == 0 && pEnd != psz && rul <= ulMax;
}

// Always returns 1 so callers can return it directly as the exit code.
int Fail(const char* pszWhat, DWORD dwStatus)
{
    std::fprintf(stderr, "%s failed: status %u\n", pszWhat, static_cast<unsigned>(dwStatus));
    return 1;
}

// Only an Interface_Init failure aborts; the EIP_DiagInit status is not checked.
bool Start()
{
    DWORD dwStatus = 0;
    if (!Interface_Init(0, 5000, &dwStatus)) {
        Fail("Interface_Init", dwStatus);
        return false;
    }
    EIP_DiagInit(&dwStatus);
    return true;
}

// Tears down in reverse order of Start: diagnostics before the interface.
void Stop()
{
    DWORD dwStatus = 0;
    EIP_DiagExit(&dwStatus);
    Interface_Exit(&dwStatus);
}

std::string Dotted(DWORD dw)
{
    char sz[32];
    std::snprintf(sz, sizeof sz, "%u.%u.%u.%u", (dw >> 24) & 0xFF, (dw >> 16) & 0xFF, (dw >> 8) & 0xFF, dw & 0xFF);
    return sz;
}

// Sleeps for the full wait after starting detection so replies can accumulate, then drains the
// stations one per call.
int Scan(unsigned long ulWaitMs)
{
    if (!Start())
        return 1;
    if (!NetWork_StartDetection()) {
        Stop();
        return Fail("NetWork_StartDetection", 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ulWaitMs));
    ST_NETWORK_STATION st;
    WORD wSize = sizeof st;
    DWORD dwStatus = 0;
    while (NetWork_GetStation(&wSize, &st, &dwStatus)) {
        std::printf("station %s vendor %u type %u product %u revision %u.%u serial 0x%08X status 0x%04X state %u "
                    "name \"%s\"\n",
                    Dotted(ntohl(st.dwAdrIP)).c_str(), st.wVendorID, st.wDeviceType, st.wProductCode,
                    st.byMajorRevision, st.byMinorRevision, st.dwSerialNumber, st.wStatus, st.byState,
                    st.szProductName);
        // Reset before every call because the size is passed by pointer and may be changed.
        wSize = sizeof st;
    }
    Stop();
    return 0;
}

int Identity(DWORD dwAdrIP)
{
    if (!Start())
        return 1;
    ST_DIAG_IDENTITY st{};
    WORD wLength = 0;
    DWORD dwStatus = 0;
    const DWORD dwOk = EIP_DiagGetIdentity(dwAdrIP, &st, &wLength, &dwStatus);
    // Stop runs before the result is checked, so the driver is shut down on both paths.
    Stop();
    if (!dwOk)
        return Fail("EIP_DiagGetIdentity", dwStatus);
    std::printf("vendor %u\ndevice_type %u\nproduct_code %u\nrevision %u.%u\nstatus 0x%04X\nserial 0x%08X\n"
                "name \"%.*s\"\nlength %u\n",
                st.wVendorID, st.wDeviceType, st.wProductCode, st.byMajorRevision, st.byMinorRevision, st.wStatus,
                st.dwSerialNumber, static_cast<int>(st.byNameLength), st.szProductName, wLength);
    return 0;
}

int GetAttribute(DWORD dwAdrIP, unsigned long ulClass, unsigned long ulInstance, unsigned long ulAttribute,
                 DWORD dwKind)
{
    // Builds a CIP Get_Attribute_Single: service, path size in words, then logical segments. Class
    // 1, instance 1, attribute 7 gives 0E 03 20 01 24 01 30 07, where the 6-byte path makes byte 1
    // equal 3. A class above 0xFF uses 21 00 lo hi instead, making the path 8 bytes and the size
    // 4.
    BYTE abyRequest[16];
    std::size_t n = 0;
    abyRequest[n++] = 0x0E;
    abyRequest[n++] = 0;
    if (ulClass > 0xFF) {
        abyRequest[n++] = 0x21;
        abyRequest[n++] = 0;
        abyRequest[n++] = static_cast<BYTE>(ulClass);
        abyRequest[n++] = static_cast<BYTE>(ulClass >> 8);
    } else {
        abyRequest[n++] = 0x20;
        abyRequest[n++] = static_cast<BYTE>(ulClass);
    }
    abyRequest[n++] = 0x24;
    abyRequest[n++] = static_cast<BYTE>(ulInstance);
    abyRequest[n++] = 0x30;
    abyRequest[n++] = static_cast<BYTE>(ulAttribute);
    abyRequest[1] = static_cast<BYTE>((n - 2) / 2);
    if (!Start())
        return 1;
    BYTE abyReply[512];
    // Holds the request length going in; the code then reads it as the reply length.
    WORD wLength = static_cast<WORD>(n);
    DWORD dwStatus = 0;
    DWORD dwExt = 0;
    const DWORD dwOk = EIP_EMSendReceive(dwAdrIP, dwKind, abyRequest, &wLength, abyReply, &dwStatus, &dwExt);
    Stop();
    if (!dwOk) {
        std::fprintf(stderr, "extended status 0x%08X\n", static_cast<unsigned>(dwExt));
        return Fail("EIP_EMSendReceive", dwStatus);
    }
    // Byte 2 is the general status and byte 3 the additional-status size in words, so data starts
    // at 4 + 2 × byte 3. With byte 3 = 1, data starts at byte 6, and a 5-byte reply is rejected.
    if (wLength < 4 || 4u + 2u * abyReply[3] > wLength) {
        std::fputs("malformed reply\n", stderr);
        return 1;
    }
    std::printf("general_status 0x%02X\ndata", abyReply[2]);
    for (std::size_t i = 4u + 2u * abyReply[3]; i < wLength; ++i)
        std::printf(" %02X", abyReply[i]);
    std::printf("\n");
    // A nonzero general status still prints the data but exits with 1.
    return abyReply[2] == 0 ? 0 : 1;
}

int Ping(DWORD dwAdrIP)
{
    DWORD dwRtt = 0;
    BYTE byTtl = 0;
    BYTE byBytes = 0;
    DWORD dwStatus = 0;
    if (!ICMP_DiagPing(dwAdrIP, &dwRtt, &byTtl, &byBytes, &dwStatus))
        return Fail("ICMP_DiagPing", dwStatus);
    std::printf("reply from %s: bytes=%u time=%ums ttl=%u\n", Dotted(dwAdrIP).c_str(), byBytes,
                static_cast<unsigned>(dwRtt), byTtl);
    return 0;
}

int Download(DWORD dwAdrIP, const std::string& strLocal, const char* pszRemote)
{
    // Splits at the last slash: "dir/a.bin" gives folder "dir" and name "a.bin", and with no slash
    // the folder is ".".
    const std::size_t nSlash = strLocal.find_last_of('/');
    const std::string strFolder = nSlash == std::string::npos ? "." : strLocal.substr(0, nSlash);
    const std::string strName = nSlash == std::string::npos ? strLocal : strLocal.substr(nSlash + 1);
    DWORD dwStatus = 0;
    if (!DynDevice_DownloadFtp(dwAdrIP, strName.c_str(), strFolder.c_str(), pszRemote, &dwStatus))
        return Fail("DynDevice_DownloadFtp", dwStatus);
    std::printf("sent %s\n", strName.c_str());
    return 0;
}

// The channel's connections from its block files into the module's CCO object.
int DownloadCco(DWORD dwAdrIP, const char* pszFolder)
{
    if (!Start())
        return 1;
    BYTE bySlot = 0;
    DWORD dwStatus = 0;
    // The held slot is freed whether or not the download succeeds, before Stop; the free status is
    // ignored.
    if (!DynDevice_Hold(dwAdrIP, &bySlot, &dwStatus)) {
        Stop();
        return Fail("DynDevice_Hold", dwStatus);
    }
    const DWORD dwOk = DynDevice_DownloadCco(bySlot, pszFolder, &dwStatus);
    DWORD dwFree = 0;
    DynDevice_Free(bySlot, &dwFree);
    Stop();
    if (!dwOk)
        return Fail("DynDevice_DownloadCco", dwStatus);
    std::printf("configured %s\n", Dotted(dwAdrIP).c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string strCommand = argv[1];
    // A device may delay its ListIdentity reply by up to 2,000 ms (the request asks for no shorter
    // delay): wait past that, with room for the reply's way back.
    unsigned long ulWait = kScanWaitMs;
    if (strCommand == "scan") {
        // The optional wait is capped at 600000 ms; any third argument makes the call invalid.
        if (argc > 3 || (argc == 3 && !ParseNumber(argv[2], 600000, ulWait)))
            return Usage();
        return Scan(ulWait);
    }
    DWORD dwAdrIP = 0;
    // Every other command needs a valid nonzero IP in argv[2] plus its exact argument count;
    // anything unmatched falls through to Usage.
    if (argc < 3 || !ParseIp(argv[2], dwAdrIP))
        return Usage();
    if (strCommand == "identity" && argc == 3)
        return Identity(dwAdrIP);
    if (strCommand == "ping" && argc == 3)
        return Ping(dwAdrIP);
    if (strCommand == "cco" && argc == 4)
        return DownloadCco(dwAdrIP, argv[3]);
    if (strCommand == "download" && argc == 5)
        return Download(dwAdrIP, argv[3], argv[4]);
    if (strCommand == "getattr" && (argc == 6 || argc == 7)) {
        unsigned long ulClass = 0, ulInstance = 0, ulAttribute = 0;
        // Class may reach 0xFFFF because it can use the 16-bit segment; instance and attribute
        // must fit the 8-bit segments.
        if (!ParseNumber(argv[3], 0xFFFF, ulClass) || !ParseNumber(argv[4], 0xFF, ulInstance) ||
            !ParseNumber(argv[5], 0xFF, ulAttribute))
            return Usage();
        DWORD dwKind = 0;
        if (argc == 7) {
            if (std::strcmp(argv[6], "connected") != 0)
                return Usage();
            // Selects the connected path for EIP_EMSendReceive; 0 is used otherwise.
            dwKind = 1;
        }
        return GetAttribute(dwAdrIP, ulClass, ulInstance, ulAttribute, dwKind);
    }
    return Usage();
}
