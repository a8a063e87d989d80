// CTagROModule: one module of a rack-optimised connection, as the plug-in reports it.
#pragma once

#include "platform/String.h"

class CTagROModule
{
public:
    CString m_strName;
    int m_nSlotSize = 8; // bits of one slot: 8 or 16
    int m_nSlot = 0;
};
