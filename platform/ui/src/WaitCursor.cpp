/*
 * Holds the wait cursor while a CWaitCursor lives, pushing Qt's override cursor only when a GUI
 * application exists.
 */
#include "platform/ui/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

CWaitCursor::CWaitCursor()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        m_bSet = true;
    }
}

CWaitCursor::~CWaitCursor()
{
    if (m_bSet)
        QGuiApplication::restoreOverrideCursor();
}
