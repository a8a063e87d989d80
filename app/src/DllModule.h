// CDllModule: one loadable library of the installation's plug-in folder.
#pragma once

#include "platform/Module.h"
#include "platform/Object.h"
#include "platform/String.h"

class CDllModule : public CObject
{
public:
    CDllModule() = default;
    ~CDllModule() override;
    CDllModule(const CDllModule&) = delete;
    CDllModule& operator=(const CDllModule&) = delete;

    // Loads <plug-in folder>/<name>. A name that is not one plain file name is
    // refused like a library that does not load ("Can not load <name> !").
    BOOL Load(BOOL bShowMessage);
    // The exported entry into the slot; a missing required one frees the library.
    BOOL GetProc(const CString& strEntry, FARPROC* pSlot, BOOL bRequired);
    void Free();
    BOOL IsLoaded() const { return m_hModule != nullptr; }

    const CString& GetName() const { return m_strName; }
    void SetName(LPCTSTR lpszName) { m_strName = lpszName; }

    // Plug-ins live in the installation's lib/tarvic, beside the program's bin;
    // tests point the folder elsewhere (empty: back to the installation's).
    static CString GetFolder();
    static void SetFolder(const CString& strFolder);
    // TRUE for one plain file name: no separator, no "..".
    static BOOL IsPlainFileName(const CString& strName);

protected:
    HMODULE m_hModule = nullptr;
    CString m_strName;
};
