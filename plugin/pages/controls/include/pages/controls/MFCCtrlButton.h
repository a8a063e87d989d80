// CMFCCtrlButton: the chassis page's owner-drawn icon button, raised or flat
// (a thin border only while hovered). It draws as the tool library's button
// but belongs to no link: clicks reach the parent as plain notifications.
#pragma once

#include "vantor/AppCtrlButton.h"

class CMFCCtrlButton : public CAppCtrlButton
{
public:
    // Owner-drawn from the start, never the default button of its dialog.
    void PreSubclassWindow() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};
