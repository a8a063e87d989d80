// CLocalSlaveEds: the module's own adapter EDS, "Slave<board>_<channel>.eds" in
// the configuration folder, rewritten at every save of the channel from the
// template "QNLocalSlave.eds" of the EDS library folder: the template's
// identity and capacity, and two connections and two assemblies for every
// enabled local slave. Only the creation date and time survive from the
// previous file. Every failure is one error line in the output window; the
// save goes on, and the previous file stays as it was.
#pragma once

#include "platform/String.h"

class CAppParamGroup;
class CAppResources;
class CUserParamAssembly;
class CUserParamConnection;

class CLocalSlaveEds
{
public:
    // The channel configuration is the configuration window's root unless one is given.
    explicit CLocalSlaveEds(CAppParamGroup* pChannelRoot = nullptr);
    ~CLocalSlaveEds();
    CLocalSlaveEds(const CLocalSlaveEds&) = delete;
    CLocalSlaveEds& operator=(const CLocalSlaveEds&) = delete;

    void Generate();

    BOOL AddLocalSlave(CAppParamGroup* pSlave, int* pCounter);
    BOOL AddAssemblies(DWORD dwConsumedSize, DWORD dwProducedSize);
    BOOL ReadSlaveAssemblies(CAppParamGroup* pSlave, DWORD& dwInstance0, DWORD& dwSize0, DWORD& dwInstance1,
        DWORD& dwSize1, DWORD& dwInstance2, DWORD& dwSize2);
    void WriteFile(CAppParamGroup* pEdsTree);
    void ReportError(UINT nStringId);

private:
    void Run();
    // The creation date and time of the earlier file; FALSE when there is none to take.
    BOOL ReadEarlierCreation(CString& strDate, CString& strTime);

    CUserParamConnection* m_pConnection2 = nullptr;
    CUserParamConnection* m_pConnection1 = nullptr;
    CUserParamAssembly* m_pAssem1 = nullptr;
    CUserParamAssembly* m_pAssem2 = nullptr;
    CString m_strAssemFirst;
    CString m_strAssemSecond;
    CString m_strSlaveNumber;
    CAppParamGroup* m_pNewConnections = nullptr;
    CAppParamGroup* m_pNewAssemblies = nullptr;
    CString m_strFileName;
    CAppParamGroup* m_pChannelRoot;
};
