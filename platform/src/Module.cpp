#include "platform/Module.h"

#include <dlfcn.h>
#include <sys/auxv.h>
#include <unistd.h>
#include <string>

namespace {
thread_local std::string t_lastError;

// Where the program's own file is mapped: the module of its program headers.
void* ProgramBase()
{
    Dl_info info{};
    const auto pHeaders = reinterpret_cast<const void*>(::getauxval(AT_PHDR));
    return pHeaders && ::dladdr(pHeaders, &info) ? info.dli_fbase : nullptr;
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
    Dl_info info{};
    if (!pAddressInModule || !::dladdr(pAddressInModule, &info))
        return nullptr;
    return static_cast<HINSTANCE>(info.dli_fbase);
}

CString GetModuleFileName(HINSTANCE hInstance)
{
    Dl_info info{};
    if (!hInstance || !::dladdr(hInstance, &info) || !info.dli_fname)
        return CString();
    // The loader names the program by the name it was started under (a link,
    // a relative or a made-up argv[0]); its real file is what the kernel recorded.
    if (info.dli_fbase == ProgramBase() || info.dli_fname[0] != '/') {
        char szPath[4096];
        ssize_t n = ::readlink("/proc/self/exe", szPath, sizeof szPath - 1);
        if (n <= 0)
            return CString();
        return CString(szPath, static_cast<int>(n));
    }
    return CString(info.dli_fname);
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
