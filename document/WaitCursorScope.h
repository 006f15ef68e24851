// The wait cursor while a long document step runs (a file read, a fill).
#pragma once

#include <QCursor>
#include <QGuiApplication>

class CWaitCursorScope {
public:
    CWaitCursorScope()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            m_bSet = true;
        }
    }
    ~CWaitCursorScope()
    {
        if (m_bSet)
            QGuiApplication::restoreOverrideCursor();
    }
    CWaitCursorScope(const CWaitCursorScope&) = delete;
    CWaitCursorScope& operator=(const CWaitCursorScope&) = delete;

private:
    bool m_bSet = false;
};
