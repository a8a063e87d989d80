// The busy cursor for the life of the object (nothing without a GUI application).
#pragma once

#include "platform/Types.h"

class TARVIC_EXPORT CWaitCursor
{
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    bool m_bSet = false;
};
