// Keys typed at a busy window: kept while it is up, then handed to the window that has the keyboard
// once it has gone, as a user who types ahead of a load expects (the busy window has nothing to type in).
#pragma once

#include "platform/Types.h"

#include <memory>

class QWidget;

class TARVIC_EXPORT CTypeAhead
{
public:
    // Keeps every key aimed at pBusy's window (nothing without a GUI application).
    explicit CTypeAhead(QWidget* pBusy);
    // The kept keys go, in their order, to the focus of the active window once one is shown; when none
    // takes the activation in time (the user went to another program) they reach nothing.
    ~CTypeAhead();
    CTypeAhead(const CTypeAhead&) = delete;
    CTypeAhead& operator=(const CTypeAhead&) = delete;

private:
    struct ST_KEPT;
    std::unique_ptr<ST_KEPT> m_pKept;
};
