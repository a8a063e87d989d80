// The main window's resources: texts, menus, toolbars, accelerators, dialog
// templates and images of the program, and the plug-in's resources while a
// caller has made them current (CPluginResourceScope).
#pragma once

#include "platform/String.h"

#include <QByteArray>
#include <QImage>

class CAccessDLL;

// Registers the menus, toolbars, accelerators and dialogs (once) and installs
// the window layer's resource provider.
void LoadFrameResources();
// A template document of the program in the language of the resources (its French texts are the
// frame's table).
QByteArray Localised(const QByteArray& json);
// A text of the program (or of the plug-in while its resources are current).
CString LoadAppString(UINT nId);
QImage LoadAppImage(UINT nId);

// While it lives, texts and images are first looked up in the plug-in's
// bundle (the plug-in's module as the resource module).
class CPluginResourceScope
{
public:
    explicit CPluginResourceScope(const CAccessDLL* pAccess);
    ~CPluginResourceScope();
    CPluginResourceScope(const CPluginResourceScope&) = delete;
    CPluginResourceScope& operator=(const CPluginResourceScope&) = delete;

private:
    const void* m_pPrevious;
    const void* m_pPreviousAddress;
};
