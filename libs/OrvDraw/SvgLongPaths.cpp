#include "SvgLongPaths.h"

#include <QRandomGenerator>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "VectorLimits.h"
#include "VectorShapeSink.h"

namespace {

bool IsDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// One number as Qt Svg reads it: sign, digits, point, digits and exponent,
// 255 characters at most (the rest starts the next number). Nine characters
// or fewer without an exponent are summed as an integer and divided once;
// others are converted, and a value no float holds as a normal number is 0.
double ReadNumber(const QChar*& s, const QChar* end)
{
    constexpr int kMax = 255;
    char text[kMax + 1];
    int n = 0;
    const auto is = [&](char16_t c) { return s != end && s->unicode() == c; };
    const auto digits = [&] {
        while (s != end && IsDigit(*s) && n < kMax)
            text[n++] = char((s++)->unicode());
    };
    if (is(u'-'))
        text[n++] = '-', ++s;
    else if (is(u'+'))
        ++s;
    digits();
    if (is(u'.') && n < kMax)
        text[n++] = '.', ++s;
    digits();
    bool exponent = false;
    if ((is(u'e') || is(u'E')) && n < kMax) {
        exponent = true;
        text[n++] = 'e', ++s;
        if ((is(u'-') || is(u'+')) && n < kMax)
            text[n++] = char((s++)->unicode());
        digits();
    }
    text[n] = '\0';
    if (!exponent && n < 10) {
        const char* t = text;
        const bool negative = *t == '-';
        if (negative)
            ++t;
        int digitsValue = 0, divisor = 1;
        bool fraction = false;
        for (; *t; ++t) {
            if (*t == '.') {
                fraction = true;
                continue;
            }
            digitsValue = digitsValue * 10 + (*t - '0');
            if (fraction)
                divisor *= 10;
        }
        const double v = fraction ? double(digitsValue) / double(divisor) : double(digitsValue);
        return negative ? -v : v;
    }
    const double v = QByteArray::fromRawData(text, n).toDouble();
    return std::fpclassify(float(v)) == FP_NORMAL ? v : 0.0;
}

// The numbers after a command, separated by spaces and at most one comma
// each. An arc's flags are one character each, 0 or 1; another character
// where a flag belongs ends the numbers.
void ReadNumbers(const QChar*& s, const QChar* end, bool arc, std::vector<double>& out)
{
    out.clear();
    const auto skipSpace = [&] {
        while (s != end && s->isSpace())
            ++s;
    };
    skipSpace();
    while (s != end && (IsDigit(*s) || *s == u'-' || *s == u'+' || *s == u'.')) {
        // rx ry rotation large-arc sweep x y
        const size_t slot = out.size() % 7;
        if (arc && (slot == 3 || slot == 4)) {
            if (*s != u'0' && *s != u'1')
                return;
            out.push_back(*s == u'1' ? 1.0 : 0.0);
            ++s;
        } else {
            out.push_back(ReadNumber(s, end));
        }
        skipSpace();
        if (s != end && *s == u',')
            ++s;
        skipSpace();
    }
}

// An elliptic arc from `from` to `to` as SVG gives it, in cubic pieces of at
// most a quarter turn (and a thousandth) each, with the pieces Qt Svg makes:
// found on the unit circle the ellipse is a stretched and turned copy of.
void AppendArc(QPainterPath& path, QPointF from, double rx, double ry, double degrees, bool large, bool sweep,
               QPointF to)
{
    if (from == to)
        return;
    if (qFuzzyIsNull(rx * rx) || qFuzzyIsNull(ry * ry)) {
        path.lineTo(to);
        return;
    }
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    const double sn = std::sin(degrees * (M_PI / 180.0)), cs = std::cos(degrees * (M_PI / 180.0));
    // Radii too small for the chord grow until it fits.
    const double hx = (from.x() - to.x()) / 2, hy = (from.y() - to.y()) / 2;
    const double px = cs * hx + sn * hy, py = -sn * hx + cs * hy;
    const double reach = px * px / (rx * rx) + py * py / (ry * ry);
    if (reach > 1) {
        rx *= std::sqrt(reach);
        ry *= std::sqrt(reach);
    }
    const auto toCircle = [&](QPointF p) {
        return QPointF(cs / rx * p.x() + sn / rx * p.y(), -sn / ry * p.x() + cs / ry * p.y());
    };
    const auto fromCircle = [&](double ux, double uy) {
        return QPointF(cs * rx * ux - sn * ry * uy, sn * rx * ux + cs * ry * uy);
    };
    const QPointF a = toCircle(from), b = toCircle(to);
    const double chord2 = (b.x() - a.x()) * (b.x() - a.x()) + (b.y() - a.y()) * (b.y() - a.y());
    if (chord2 == 0)
        return;
    double lift = std::sqrt(std::max(0.0, 1.0 / chord2 - 0.25));
    if (sweep == large)
        lift = -lift;
    const double cx = 0.5 * (a.x() + b.x()) - lift * (b.y() - a.y());
    const double cy = 0.5 * (a.y() + b.y()) + lift * (b.x() - a.x());
    const double start = std::atan2(a.y() - cy, a.x() - cx);
    double span = std::atan2(b.y() - cy, b.x() - cx) - start;
    if (span < 0 && sweep)
        span += 2 * M_PI;
    else if (span > 0 && !sweep)
        span -= 2 * M_PI;
    const int pieces = int(std::ceil(std::fabs(span / (M_PI * 0.5 + 0.001))));
    for (int i = 0; i < pieces; ++i) {
        const double t0 = start + i * span / pieces, t1 = start + (i + 1) * span / pieces;
        const double half = 0.5 * (t1 - t0);
        // How far the control points stand off along the tangents.
        const double k = (8.0 / 3.0) * std::sin(half * 0.5) * std::sin(half * 0.5) / std::sin(half);
        const double ex = cx + std::cos(t1), ey = cy + std::sin(t1);
        path.cubicTo(fromCircle(cx + std::cos(t0) - k * std::sin(t0), cy + std::sin(t0) + k * std::cos(t0)),
                     fromCircle(ex + k * std::sin(t1), ey - k * std::cos(t1)), fromCircle(ex, ey));
    }
}

bool Refuse(const wchar_t* why, VECTOR_READ_BOUND bound = VECTOR_BOUND_NONE)
{
    SetVectorReadError(why, bound);
    return false;
}

}  // namespace

bool ReadSvgPathData(QStringView data, QPainterPath& path, size_t& budget)
{
    const QChar* s = data.begin();
    const QChar* const end = data.end();
    double x = 0, y = 0;  // the current point
    QPointF start;        // of the figure
    QPointF control;      // the last control point, for the smooth curves
    char16_t lastCommand = 0;
    std::vector<double> numbers;
    size_t steps = 0;
    bool ok = true;
    while (ok && s != end) {
        while (s->isSpace() && s + 1 != end)
            ++s;
        char16_t command = (s++)->unicode();
        ReadNumbers(s, end, command == u'a' || command == u'A', numbers);
        if (command == u'z' || command == u'Z')
            numbers.push_back(0);  // a close takes one, and one for each number after it
        const double* num = numbers.data();
        size_t count = numbers.size();
        while (ok && count > 0) {
            if (++steps % VECTOR_STOP_CHECK_EVERY == 0 && VectorReadStopped())
                return Refuse(L"the read was stopped");
            // Relative commands count from the current point.
            const bool relative = command >= u'a';
            const double ox = relative ? x : 0, oy = relative ? y : 0;
            const auto point = [&](int i) { return QPointF(num[i] + ox, num[i + 1] + oy); };
            // A command short of its numbers ends the path (refused below).
            const auto take = [&](size_t n) {
                if (count < n)
                    return ok = false;
                num += n;
                count -= n;
                return true;
            };
            switch (command) {
                case u'm':
                case u'M':
                    if (!take(2))
                        break;
                    start = point(-2);
                    x = start.x(), y = start.y();
                    path.moveTo(start);
                    // Pairs after a move are lines.
                    command = relative ? u'l' : u'L';
                    break;
                case u'z':
                case u'Z':
                    take(1);
                    x = start.x(), y = start.y();
                    path.closeSubpath();
                    break;
                case u'l':
                case u'L':
                    if (!take(2))
                        break;
                    x = num[-2] + ox, y = num[-1] + oy;
                    path.lineTo(x, y);
                    break;
                case u'h':
                case u'H':
                    take(1);
                    x = num[-1] + ox;
                    path.lineTo(x, y);
                    break;
                case u'v':
                case u'V':
                    take(1);
                    y = num[-1] + oy;
                    path.lineTo(x, y);
                    break;
                case u'c':
                case u'C':
                case u's':
                case u'S': {
                    const bool smooth = command == u's' || command == u'S';
                    if (!take(smooth ? 4 : 6))
                        break;
                    const bool after =
                        lastCommand == u'c' || lastCommand == u'C' || lastCommand == u's' || lastCommand == u'S';
                    const QPointF c1 = !smooth ? point(-6)
                                       : after ? QPointF(2 * x - control.x(), 2 * y - control.y())
                                               : QPointF(x, y);
                    control = point(-4);
                    const QPointF e = point(-2);
                    path.cubicTo(c1, control, e);
                    x = e.x(), y = e.y();
                    break;
                }
                case u'q':
                case u'Q':
                case u't':
                case u'T': {
                    const bool smooth = command == u't' || command == u'T';
                    if (!take(smooth ? 2 : 4))
                        break;
                    const bool after =
                        lastCommand == u'q' || lastCommand == u'Q' || lastCommand == u't' || lastCommand == u'T';
                    control = !smooth ? point(-4)
                              : after ? QPointF(2 * x - control.x(), 2 * y - control.y())
                                      : QPointF(x, y);
                    const QPointF e = point(-2);
                    path.quadTo(control, e);
                    x = e.x(), y = e.y();
                    break;
                }
                case u'a':
                case u'A': {
                    if (!take(7))
                        break;
                    const QPointF e = point(-2);
                    AppendArc(path, QPointF(x, y), num[-7], num[-6], num[-5], num[-4] != 0, num[-3] != 0, e);
                    x = e.x(), y = e.y();
                    break;
                }
                default:
                    // Numbers after what is no command end the path, as the
                    // numbers a command lacks do.
                    ok = false;
                    break;
            }
            lastCommand = command;
            if (size_t(path.elementCount()) > budget)
                return Refuse(L"a path holds more points than a file may", VECTOR_BOUND_POINTS);
        }
    }
    // Qt Svg reads such data up to the damage and drops the rest with a
    // warning: the path would open cut short.
    if (!ok) {
        tagVectorReadWhy why;
        why.key = SVG_DAMAGED_PATH_KEY;
        SetVectorReadError(SVG_DAMAGED_PATH, why);
        return false;
    }
    budget -= size_t(path.elementCount());
    return true;
}

CSvgLongPaths::CSvgLongPaths() : m_nBudget(VECTOR_MAX_POINTS) {}

std::pair<double, double> CSvgLongPaths::End(const QPainterPath& path)
{
    const QPainterPath::Element last = path.elementAt(path.elementCount() - 1);
    return {last.x, last.y};
}

QByteArray CSvgLongPaths::Take(QStringView data)
{
    tagLongPath p;
    if (!ReadSvgPathData(data, p.whole, m_nBudget))
        return QByteArray();
    // The stand-in: the path's bounds, every side of some length (no corner
    // the same as another), then a move to a point inside them drawn at
    // random, one no other stand-in ends at.
    const QRectF r = p.whole.boundingRect();
    const auto atLeast = [](double from, double length) {
        return std::max(length, 1e-9 * std::max(1.0, std::fabs(from)));
    };
    const double left = r.left(), top = r.top(), width = atLeast(left, r.width()), height = atLeast(top, r.height());
    const auto number = [](double d) { return QByteArray::number(d, 'g', 17); };
    QByteArray standIn;
    do {
        QRandomGenerator* random = QRandomGenerator::global();
        const double u = 0.25 + 0.5 * random->generateDouble(), v = 0.25 + 0.5 * random->generateDouble();
        standIn = "M" + number(left) + " " + number(top) + "H" + number(left + width) + "V" + number(top + height) +
                  "H" + number(left) + "ZM" + number(left + u * width) + " " + number(top + v * height);
        p.standIn = QPainterPath();
        // Read as Qt will read it.
        size_t unbounded = SIZE_MAX;
        ReadSvgPathData(QString::fromLatin1(standIn), p.standIn, unbounded);
    } while (p.standIn.elementCount() > 0 && m_mapByEnd.count(End(p.standIn)));
    const int n = p.standIn.elementCount();
    if (n == 0 || p.standIn.elementAt(n - 1).type != QPainterPath::MoveToElement) {
        SetVectorReadError(L"a long path cannot be read");
        return QByteArray();
    }
    m_mapByEnd[End(p.standIn)] = m_vecPaths.size();
    m_vecPaths.push_back(std::move(p));
    return standIn;
}

const QPainterPath* CSvgLongPaths::Find(const QPainterPath& drawn) const
{
    const int n = drawn.elementCount();
    if (m_vecPaths.empty() || n == 0)
        return nullptr;
    if (drawn.elementAt(n - 1).type != QPainterPath::MoveToElement)
        return nullptr;
    const auto it = m_mapByEnd.find(End(drawn));
    if (it == m_mapByEnd.end())
        return nullptr;
    const tagLongPath& p = m_vecPaths[it->second];
    if (p.standIn.elementCount() != n)
        return nullptr;
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element a = p.standIn.elementAt(i), b = drawn.elementAt(i);
        if (a.type != b.type || a.x != b.x || a.y != b.y)
            return nullptr;
    }
    return &p.whole;
}
