// Input given to a busy window and to the windows it greys: kept while it is up, then handed on in its
// order once it has gone (keys to the window that has the keyboard, clicks to what they were aimed at), as a
// user who types and clicks ahead of a load expects (the busy window has nothing to take them).
#pragma once

#include "platform/Types.h"

#include <memory>

class QWidget;

class TARVIC_EXPORT CTypeAhead
{
public:
    // Keeps every key aimed at pBusy's window, and the keys, clicks and drags aimed at the windows it
    // greys (nothing without a GUI application).
    explicit CTypeAhead(QWidget* pBusy);
    // The kept input goes, in its order, once the busy windows have gone: keys to the focus of the active
    // window once one is shown, clicks and drags to their widgets; when nothing takes it in time (the user
    // went to another program) it reaches nothing.
    ~CTypeAhead();
    CTypeAhead(const CTypeAhead&) = delete;
    CTypeAhead& operator=(const CTypeAhead&) = delete;

private:
    struct ST_KEPT;
    std::unique_ptr<ST_KEPT> m_pKept;
};
