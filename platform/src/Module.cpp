#include "platform/Module.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/auxv.h>
#include <unistd.h>
#include <string>

namespace {
thread_local std::string t_lastError;

// The loaded object (program or shared object) whose segments hold an address:
// its load address, where dladdr would put it, and its file name ("" for the
// program). Asked of dl_iterate_phdr, which also knows a program linked
// statically, where dladdr finds nothing.
struct ST_OBJECT
{
    const void* pAddress = nullptr;
    void* pBase = nullptr;
    const char* pszName = nullptr;
};

int MatchObject(dl_phdr_info* pInfo, size_t, void* pData)
{
    auto& object = *static_cast<ST_OBJECT*>(pData);
    const auto nAddress = reinterpret_cast<ElfW(Addr)>(object.pAddress);
    bool bHolds = false;
    ElfW(Addr) nLowest = ~ElfW(Addr)(0);
    for (ElfW(Half) i = 0; i < pInfo->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = pInfo->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD)
            continue;
        const ElfW(Addr) nStart = pInfo->dlpi_addr + segment.p_vaddr;
        bHolds = bHolds || (nAddress >= nStart && nAddress - nStart < segment.p_memsz);
        if (segment.p_vaddr < nLowest)
            nLowest = segment.p_vaddr;
    }
    if (!bHolds)
        return 0;
    const auto nPage = static_cast<ElfW(Addr)>(::getpagesize());
    object.pBase = reinterpret_cast<void*>(pInfo->dlpi_addr + (nLowest & ~(nPage - 1)));
    object.pszName = pInfo->dlpi_name;
    return 1;
}

ST_OBJECT FindObject(const void* pAddress)
{
    ST_OBJECT object;
    object.pAddress = pAddress;
    if (pAddress)
        ::dl_iterate_phdr(MatchObject, &object);
    return object;
}

// Where the program's own file is mapped: the object of its program headers.
void* ProgramBase()
{
    return FindObject(reinterpret_cast<const void*>(::getauxval(AT_PHDR))).pBase;
}
}

HMODULE LoadLibrary(const char* lpLibFileName)
{
    if (!lpLibFileName || lpLibFileName[0] != '/') {
        t_lastError = "not an absolute path: ";
        t_lastError += lpLibFileName ? lpLibFileName : "(null)";
        return nullptr;
    }
    void* h = ::dlopen(lpLibFileName, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* e = ::dlerror();
        t_lastError = e ? e : "cannot load";
    }
    return static_cast<HMODULE>(h);
}

FARPROC GetProcAddress(HMODULE hModule, const char* lpProcName)
{
    if (!hModule || !lpProcName)
        return nullptr;
    ::dlerror();
    void* p = ::dlsym(hModule, lpProcName);
    if (!p) {
        const char* e = ::dlerror();
        t_lastError = e ? e : "symbol not found";
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(p);
}

BOOL FreeLibrary(HMODULE hLibModule)
{
    return hLibModule && ::dlclose(hLibModule) == 0;
}

CString GetModuleLoadError()
{
    return CString(t_lastError);
}

HINSTANCE AfxGetModuleInstance(const void* pAddressInModule)
{
    return static_cast<HINSTANCE>(FindObject(pAddressInModule).pBase);
}

CString GetModuleFileName(HINSTANCE hInstance)
{
    const ST_OBJECT object = FindObject(hInstance);
    if (!object.pBase || !object.pszName)
        return CString();
    // The loader names the program by the name it was started under (a link,
    // a relative or a made-up argv[0]), or not at all; its real file is what
    // the kernel recorded.
    if (object.pBase == ProgramBase() || object.pszName[0] != '/') {
        char szPath[4096];
        ssize_t n = ::readlink("/proc/self/exe", szPath, sizeof szPath - 1);
        if (n <= 0)
            return CString();
        return CString(szPath, static_cast<int>(n));
    }
    return CString(object.pszName);
}

CString GetModuleFolder(HINSTANCE hInstance)
{
    CString s = GetModuleFileName(hInstance);
    int n = s.ReverseFind('/');
    return n < 0 ? CString() : s.Left(n + 1);
}

BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HINSTANCE hInst)
{
    if (!hInst)
        return FALSE;
    if (!state.bInitialized) {
        state.hModule = hInst;
        state.bInitialized = TRUE;
    }
    return TRUE;
}

void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll)
{
    if (bAll) {
        state.bInitialized = FALSE;
        state.hModule = nullptr;
    }
}
