/*
 * Sets up the online fixture. SetUp installs a resources filler that writes m_strFtpPath as
 * FTP_PATH into SYS_CONST when it is not empty, then runs any extra m_fill. OpenChannel stores the
 * folder, opens the user configuration link and puts the module address under a new TCPIP group.
 * TearDown takes the driver offline before the base teardown runs.
 */
#include "OnlineTestSupport.h"

#include "common/PluginGlobals.h"

#include <algorithm>

void COnlineTest::SetUp()
{
    CLinkTest::SetUp();
    // The filler reads m_strFtpPath when it runs, not when it is installed, so the folder set
    // later by OpenChannel is the one written.
    SetResourcesFiller([this](CAppResources* p) {
        if (!m_strFtpPath.empty()) {
            CAppParamGroup* pConst = ProfileOf(p, "SYS_CONST");
            auto* pPath = pConst->SetAt("FTP_PATH", new CAppParamValue("FTP_PATH"));
            pPath->SetValue(CString(m_strFtpPath.c_str()));
        }
        if (m_fill)
            m_fill(p);
    });
}

void COnlineTest::TearDown()
{
    GetDriverAccess().GoOffline();
    CLinkTest::TearDown();
}

bool COnlineTest::Isolate()
{
    return nethra::test::EnterIsolatedHost();
}

void COnlineTest::OpenChannel(std::initializer_list<BYTE> address, const char* pszFtpPath)
{
    // Stored before the link is opened, so any filler run from then on sees the folder.
    m_strFtpPath = pszFtpPath;
    WriteDescription("Conf", "");
    Open(GetUserConfigLink(), m_config, TRUE, "Conf");
    CAppParamGroup* pRoot = GetUserConfigLink()->GetConfigRoot();
    auto* pTcp = pRoot->SetAt("TCPIP", new CAppParamGroup("TCPIP"));
    PutAddress(pTcp, "GEN_IPADDR", address);
}

size_t COnlineTest::Count(const std::string& strText) const
{
    // Counts m_boxes entries exactly equal to the text.
    return static_cast<size_t>(std::count(m_boxes.begin(), m_boxes.end(), strText));
}
