/*
 * Reads back the status file in the host's project folder and tells whether it has a ProjectStatus
 * value. When that value is "ToBeSynchronized", the application is flagged. After a successful
 * load the shared document is released, whatever the scan found.
 */
#include "TpfOutReader.h"

#include "ConsoleApp.h"
#include "TpfOut.h"

BOOL CTpfOutReader::IsToBeSynchronized()
{
    m_strPath = m_app.GetTpfInParams().ProjectRelatedPath + "/" + CTpfOut::FILE_NAME;
    m_pDocument = m_app.GetXmlDocument();
    if (m_app.GetTpfInParams().ProjectRelatedPath.IsEmpty() || !m_pDocument || !m_pDocument->LoadFile(m_strPath))
        return FALSE;
    m_root = m_pDocument->GetDocumentElement();
    BOOL bFound = FALSE;
    pugi::xml_node list;
    if (m_root && SelectNode("SubsystemList/SubsystemItem/DeviceList/DeviceItem/ParameterList", &list, m_root) == 0) {
        for (pugi::xml_node item : list.children()) {
            CString strName;
            if (item.type() != pugi::node_element || ReadAttribute("Name", &strName, item, "ParameterItem"))
                continue;
            if (strName != "ProjectStatus")
                continue;
            CString strValue;
            // Only the first ProjectStatus item counts: the loop stops there, whether or not the
            // item has a Value.
            if (ReadAttribute("Value", &strValue, item, "ParameterItem") == 0) {
                if (strValue == "ToBeSynchronized")
                    m_app.SetToBeSynchronized();
                bFound = TRUE;
            }
            break;
        }
    }
    ReleaseDocument();
    return bFound;
}
