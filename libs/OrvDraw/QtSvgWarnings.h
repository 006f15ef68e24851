// What Qt Svg leaves out of a drawing it reads, as it says so: only in a
// warning on standard error ("qt.svg"), or in a debug message that is off
// unless asked for ("qt.svg.draw": the uses it does not draw). A watch
// catches both kinds given on its thread while it lives, so that a reader
// can refuse a file Qt would open in part.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Qt Svg's bound on nested uses: once a use placed more than this many
// other uses (a few more the deeper they lie), it draws none of those
// nested SVG_QT_NESTED_USE_LEVELS or more uses deep.
constexpr int SVG_QT_NESTED_USES = 256;
constexpr int SVG_QT_NESTED_USE_LEVELS = 4;

class CQtSvgWarnings {
public:
    CQtSvgWarnings();
    ~CQtSvgWarnings();
    CQtSvgWarnings(const CQtSvgWarnings&) = delete;
    CQtSvgWarnings& operator=(const CQtSvgWarnings&) = delete;

    // True, the read's error set to why, when the drawing Qt read lacks part
    // of the file; false when its messages say nothing of the kind. held:
    // whether the file holds an element of this id (a reference Qt cannot
    // follow to one is a part it leaves out; to none, nothing is lost).
    bool LostInput(const std::function<bool(const QString& id)>& held) const;

    // What a watch caught: the warnings, and the first drawing message (Qt
    // gives one for every use it leaves out, a million in a big file).
    struct tagCaught {
        QStringList list;
        bool bDrawMessage = false;
    };

private:
    tagCaught m_caught;
    tagCaught* m_pOuter;  // what the watch this one is inside caught, if any
};
