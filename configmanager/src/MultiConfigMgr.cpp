/*
 * Forwards both calls to the library's exported functions, opening the selection dialog with 0.
 */
#include "selvane/Selvane.h"

void CMultiConfigMgr::DisplaySelectDlgBox()
{
    DisplaySelectDlgBoxDLL(0);
}

void CMultiConfigMgr::UpdateConfig()
{
    UpdateConfigDLL();
}
