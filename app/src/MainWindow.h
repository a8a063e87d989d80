// Runs a function once the main window was first painted (the start without a display).
#pragma once

#include <functional>

class QWidget;

// Runs once, on the event loop, after the window (or any of its children) was painted.
void CallWhenPainted(QWidget* pWindow, std::function<void()> pfn);
