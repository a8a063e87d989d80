// Loadable modules: LoadLibrary/GetProcAddress/FreeLibrary over dlopen, by full
// path only (never through a search path), and the extension-module record a
// library client keeps.
#pragma once

#include "platform/String.h"

struct HMODULE__;
using HMODULE = HMODULE__*;   // a loader handle, from LoadLibrary
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*; // a module's load address, which identifies it
using FARPROC = void (*)();

// Loads the shared object at an absolute path (RTLD_NOW | RTLD_LOCAL). Null
// when the path is not absolute or the object cannot be loaded; the reason is
// then given by GetModuleLoadError.
TARVIC_EXPORT HMODULE LoadLibrary(const char* lpLibFileName);
// The exported symbol, null when absent or when hModule is null.
TARVIC_EXPORT FARPROC GetProcAddress(HMODULE hModule, const char* lpProcName);
// TRUE when the handle was released.
TARVIC_EXPORT BOOL FreeLibrary(HMODULE hLibModule);
// The loader's text for the last failure of LoadLibrary or GetProcAddress on this thread.
TARVIC_EXPORT CString GetModuleLoadError();

// The module (shared object or program) that holds an address, and its file.
TARVIC_EXPORT HINSTANCE AfxGetModuleInstance(const void* pAddressInModule);
TARVIC_EXPORT CString GetModuleFileName(HINSTANCE hInstance);
// The folder of that file, with its trailing slash.
TARVIC_EXPORT CString GetModuleFolder(HINSTANCE hInstance);

// The instance of the module this line is compiled into.
// (the code of a lambda written here lies in the calling module.)
#define AfxGetThisInstance() AfxGetModuleInstance(reinterpret_cast<const void*>(+[] {}))

struct AFX_EXTENSION_MODULE
{
    BOOL bInitialized = FALSE;
    HINSTANCE hModule = nullptr;
};

// FALSE for a null instance; a second call keeps the first instance.
TARVIC_EXPORT BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HINSTANCE hInst);
TARVIC_EXPORT void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll = FALSE);
