// The user's input as the layer tells it from the program's own: the window system's events, and the
// script player's in their stead (Qt's sendEvent takes the window system's mark off the player's).
#pragma once

class QEvent;
class QWidget;

// The player's key or mouse event being delivered now (null when none).
const QEvent*& PlayedEvent();
bool IsUserInput(const QEvent* pEvent);
// Input given now is kept for later, not taken (a busy window is up, or input kept before still waits for
// its turn or is being handled).
bool IsInputKept();
// Click to focus, as the window system gives it: the nearest widget from pTarget up, in its window, that
// takes the focus by a click gets it.
void FocusByClick(QWidget* pTarget);
