// SVG path data longer than Qt Svg reads: Qt keeps the first 32,767
// elements of a path and drops the rest with a warning. Such data is read
// here as Qt reads path data, element for element, and Qt is given a short
// stand-in in its place (the path's bounds, so that a drawing without a
// view box is placed as before, with a point no file can foresee); the
// paint engine that records Qt's painting takes the whole path where Qt
// paints the stand-in.
#pragma once

#include <QByteArray>
#include <QPainterPath>
#include <QStringView>

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

// Path data of this many characters or more is read here: no shorter data
// reaches Qt's limit (an arc of a dozen characters makes twelve elements).
constexpr qsizetype SVG_LONG_PATH_CHARS = 16384;

// Why a file whose path data is damaged is refused: Qt Svg reads such data
// up to the damage (a command short of its numbers, numbers after what is
// no command) and drops the rest with a warning.
constexpr const wchar_t* SVG_DAMAGED_PATH = L"the data of a path is damaged, it would be read only in part";
constexpr const wchar_t* SVG_DAMAGED_PATH_KEY = L"IDS_SVG_DAMAGED_PATH";

// Reads path data as Qt Svg does, without its limit. False, the read's error
// set, when the data is damaged, the path would hold more than budget
// elements or the read is stopped; budget is lowered by the elements read.
bool ReadSvgPathData(QStringView data, QPainterPath& path, size_t& budget);

class CSvgLongPaths {
public:
    CSvgLongPaths();
    // Reads one path's data; the data to give Qt in its place, or an empty
    // array (the reason set) when the file's long paths together hold more
    // points than a file may or the read is stopped.
    QByteArray Take(QStringView data);
    bool IsEmpty() const { return m_vecPaths.empty(); }
    // The whole path when drawn is the stand-in of one, else null.
    const QPainterPath* Find(const QPainterPath& drawn) const;

private:
    struct tagLongPath {
        QPainterPath whole;
        QPainterPath standIn;  // as Qt reads the stand-in's data
    };
    // The point a path (not empty) ends at.
    static std::pair<double, double> End(const QPainterPath& path);
    std::vector<tagLongPath> m_vecPaths;
    // Each stand-in by the point that ends it.
    std::map<std::pair<double, double>, size_t> m_mapByEnd;
    size_t m_nBudget;
};
