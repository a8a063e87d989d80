// CChildFrame: the plain MDI child frame: maximised, with caption, sizing
// border and the minimise and maximise boxes, without system menu.
#pragma once

#include "platform/ui/Frame.h"

class CChildFrame : public CMDIChildWnd
{
    DECLARE_DYNCREATE(CChildFrame)

public:
    static constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
    static constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;

    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd = nullptr,
                   CCreateContext* pContext = nullptr) override;
    // The style the frame is made with, whatever the caller asks.
    static DWORD FrameStyle();
};
