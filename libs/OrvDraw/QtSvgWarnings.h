// What Qt Svg leaves out of a drawing it reads, as it says so: only in a
// warning on standard error ("qt.svg"). A watch catches the warnings given
// on its thread while it lives, so that a reader can refuse a file Qt would
// open in part.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class CQtSvgWarnings {
public:
    CQtSvgWarnings();
    ~CQtSvgWarnings();
    CQtSvgWarnings(const CQtSvgWarnings&) = delete;
    CQtSvgWarnings& operator=(const CQtSvgWarnings&) = delete;

    // Why the drawing Qt read lacks part of the file, or "" when the
    // warnings say nothing of the kind. held: whether the file holds an
    // element of this id (a reference Qt cannot follow to one is a part it
    // leaves out; to none, nothing is lost).
    QString LostInput(const std::function<bool(const QString& id)>& held) const;

private:
    QStringList m_listCaught;
    QStringList* m_pOuter;  // the list of the watch this one is inside, if any
};
