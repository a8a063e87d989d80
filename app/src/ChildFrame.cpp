/*
 * Builds the MDI child frame with FrameStyle, ignoring the style passed, and gives a Qt sub-window
 * a title and minimise and maximise buttons only.
 */
#include "ChildFrame.h"

#include <QMdiSubWindow>

IMPLEMENT_DYNCREATE(CChildFrame, CMDIChildWnd)

DWORD CChildFrame::FrameStyle()
{
    return WS_CHILD | WS_VISIBLE | WS_MAXIMIZE | WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
}

BOOL CChildFrame::LoadFrame(UINT nIDResource, DWORD, CWnd* pParentWnd, CCreateContext* pContext)
{
    if (!CMDIChildWnd::LoadFrame(nIDResource, FrameStyle(), pParentWnd, pContext))
        return FALSE;
    // The sub-window exists only once LoadFrame has made it.
    if (auto* s = qobject_cast<QMdiSubWindow*>(GetSafeHwnd()))
        s->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinMaxButtonsHint);
    return TRUE;
}
