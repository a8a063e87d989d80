#include "selvane/Selvane.h"

void CMultiConfigMgr::DisplaySelectDlgBox()
{
    // The Configuration Manager dialog arrives with the window layer.
}

void CMultiConfigMgr::UpdateConfig()
{
    UpdateConfigDLL();
}
