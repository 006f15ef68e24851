/*
 * Reads a Gerber plot into vector shapes. One pass over the bytes separates extended commands
 * between percent signs from ordinary words ended by an asterisk. Words change state that lasts
 * from word to word, such as position, mode, aperture and unit, and draw operations gather points
 * in one open figure. Flush hands that figure to the sink as a polyline, while a flash sends its
 * own outline. ParseFile reads into a group of its own and passes the shapes on only after the
 * whole read succeeded.
 */
#include "ParseGerber.h"

#include <QFile>

#include <cctype>
#include <cmath>
#include <map>

#include "GroupShape.h"
#include "VectorLimits.h"
#include "VectorShapeSink.h"

namespace {
// Sizes stay in file units and are multiplied by m_dUnit when flashed. The meaning of p depends on
// kind: a diameter for C, width and height for R and O, and for P the outer diameter, the number
// of corners and the rotation in degrees.
struct tagAperture {
    char kind = 0;  // 'C', 'R', 'O', 'P'; 0: a macro or unknown (flashes draw nothing)
    double p[3] = {};
};

// Holds references to the data and the sink, so both must outlive it. The state is never reset, so
// each file needs a reader of its own.
class CGerberReader {
public:
    CGerberReader(const QByteArray& data, CVectorShapeSink& sink) : m_data(data), m_sink(sink) {}

    bool Run()
    {
        qsizetype pos = 0;
        while (pos < m_data.size() && !m_sink.Failed() && !m_bEnd) {
            const char c = m_data[pos];
            if (c == '%') {
                const qsizetype end = m_data.indexOf('%', pos + 1);
                if (end < 0)
                    return m_sink.Fail(L"an extended command is not closed");
                // One block may hold several commands. The piece after the last asterisk is empty
                // and passes through Extended without effect.
                for (const QByteArray& b : m_data.mid(pos + 1, end - pos - 1).split('*'))
                    if (!Extended(Clean(b)))
                        return false;
                pos = end + 1;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++pos;
            } else {
                // A word may run over line ends; Clean takes the white space out before Word sees
                // it.
                const qsizetype end = m_data.indexOf('*', pos);
                if (end < 0)
                    return m_sink.Fail(L"a command is not closed");
                if (!Word(Clean(m_data.mid(pos, end - pos))))
                    return false;
                pos = end + 1;
            }
        }
        // The last figure may have no move after it that would end it, so it is delivered here.
        Flush();
        if (m_bRegion && !m_sink.Failed())
            return m_sink.Fail(L"a region is not closed");
        return !m_sink.Failed();
    }

private:
    static QByteArray Clean(const QByteArray& b)
    {
        QByteArray r;
        for (char c : b)
            if (!std::isspace(static_cast<unsigned char>(c)))
                r += c;
        return r;
    }

    // Handles one command from between percent signs. False means the sink holds the failure; a
    // command that is not known here is passed over with true.
    bool Extended(const QByteArray& b)
    {
        if (b.startsWith("FS")) {
            // FS L|T A|I X<int><dec> Y<int><dec>
            const int x = b.indexOf('X');
            if (b.size() < 4 || x < 0 || x + 2 >= b.size() || !std::isdigit(static_cast<unsigned char>(b[x + 1])) ||
                !std::isdigit(static_cast<unsigned char>(b[x + 2])))
                return m_sink.Fail(L"the coordinate format is damaged");
            // With T the file leaves out trailing zeros, and Number has to put them back.
            m_bTrailing = b.contains('T') && !b.contains('L');
            m_bIncremental = b.indexOf('I') > 1 && b.indexOf('I') < x;
            // The two digits after X serve for both axes.
            m_nInt = b[x + 1] - '0';
            m_nDec = b[x + 2] - '0';
            // A double carries 15 decimal digits exactly, so a longer format could not be read
            // without loss.
            if (m_nInt + m_nDec > 15)
                return m_sink.Fail(L"the coordinate format is damaged");
            m_bFormat = true;
        } else if (b == "MOMM") {
            m_dUnit = 1.0;
        } else if (b == "MOIN") {
            // Coordinates come out in millimetres, so an inch counts 25.4.
            m_dUnit = 25.4;
        } else if (b.startsWith("ADD")) {
            int i = 3;
            int num = 0;
            // The bound on num stops after seven digits at most, before an int could overflow.
            while (i < b.size() && std::isdigit(static_cast<unsigned char>(b[i])) && num < 1000000)
                num = num * 10 + (b[i++] - '0');
            // Numbers below 10 are left to operations, as Word selects an aperture only from D10
            // on. A number with nothing behind it names no shape.
            if (num < 10 || i >= b.size() || m_mapApertures.size() >= 10000)
                return m_sink.Fail(L"an aperture is damaged");
            tagAperture a;
            const QByteArray rest = b.mid(i);
            const int comma = rest.indexOf(',');
            const QByteArray name = comma < 0 ? rest : rest.left(comma);
            // The name must match in full: a macro whose name merely begins with C keeps kind 0.
            if (name == "C" || name == "R" || name == "O" || name == "P") {
                a.kind = name[0];
                const QList<QByteArray> vals = comma < 0 ? QList<QByteArray>() : rest.mid(comma + 1).split('X');
                for (int k = 0; k < vals.size() && k < 3; ++k) {
                    bool ok = false;
                    a.p[k] = vals[k].toDouble(&ok);
                    if (!ok || !std::isfinite(a.p[k]) || std::fabs(a.p[k]) > 1e6)
                        return m_sink.Fail(L"an aperture is damaged");
                }
                // Flash uses p[1] as its number of corners. A polygon given without one has 0 here
                // and is refused.
                if (a.kind == 'P' && (a.p[1] < 3 || a.p[1] > 12))
                    return m_sink.Fail(L"an aperture is damaged");
            }
            // A second definition of the same number replaces the first.
            m_mapApertures[num] = a;
        }
        // Attributes, polarity, macros, step and repeat and the rest: no geometry of their own.
        return true;
    }

    // Reads the number at i, moves i behind it and leaves millimetres in out. With four decimals
    // and inches, 15000 becomes 15000 / 10000 = 1.5, times 25.4 = 38.1.
    bool Number(const QByteArray& w, int& i, double& out)
    {
        const int start = i;
        if (i < w.size() && (w[i] == '+' || w[i] == '-'))
            ++i;
        const int digits = i;
        while (i < w.size() && (std::isdigit(static_cast<unsigned char>(w[i])) || w[i] == '.'))
            ++i;
        QByteArray t = w.mid(start, i - start);
        // A sign without digits is refused, and so is a number of more than 16 characters.
        if (i == digits || i - digits > 16)
            return m_sink.Fail(L"a coordinate is damaged");
        // A number with a decimal point stands for itself and needs no format.
        if (!t.contains('.')) {
            if (!m_bFormat)
                return m_sink.Fail(L"coordinates come before their format");
            if (m_bTrailing) {
                const bool neg = t.startsWith('-');
                QByteArray d = t.mid(neg || t.startsWith('+') ? 1 : 0);
                // Digits are filled up on the right: in a 2.4 format 015 becomes 015000, which the
                // division below turns into 1.5.
                while (d.size() < m_nInt + m_nDec)
                    d += '0';
                t = (neg ? "-" : "") + d;
            }
            bool ok = false;
            out = t.toDouble(&ok) / std::pow(10.0, m_nDec);
            if (!ok)
                return m_sink.Fail(L"a coordinate is damaged");
        } else {
            bool ok = false;
            out = t.toDouble(&ok);
            if (!ok)
                return m_sink.Fail(L"a coordinate is damaged");
        }
        out *= m_dUnit;
        return m_sink.CheckPoint(out, 0);
    }

    // Reads all codes of a word first and carries out the D operation after the loop, so X15000D01
    // and D01X15000 do the same. G and M codes take effect as they are met.
    bool Word(const QByteArray& w)
    {
        // A comment goes first, since its free text would be refused as a damaged command.
        if (w.startsWith("G04") || w.isEmpty())
            return true;
        // An axis that the word does not name keeps its current value.
        QPointF p = m_cur;
        double ij[2] = {0, 0};
        bool hasXY = false;
        int d = -1;
        for (int i = 0; i < w.size();) {
            const char c = w[i++];
            if (c == 'G' || c == 'D' || c == 'M') {
                int n = 0, len = 0;
                // Seven digits fit an int; an eighth is taken as the next code and refused.
                while (i < w.size() && std::isdigit(static_cast<unsigned char>(w[i])) && len < 7) {
                    n = n * 10 + (w[i++] - '0');
                    ++len;
                }
                if (!len)
                    return m_sink.Fail(L"a command is damaged");
                if (c == 'G') {
                    if (n == 1 || n == 2 || n == 3)
                        m_nMode = n;
                    else if (n == 74)
                        m_bMulti = false;
                    else if (n == 75)
                        m_bMulti = true;
                    else if (n == 36) {
                        // Flush must come before the flag changes, because it uses m_bRegion to
                        // decide whether the figure is closed. A line drawn before the region
                        // would otherwise be closed too.
                        Flush();
                        m_bRegion = true;
                    } else if (n == 37) {
                        // The contour is flushed while m_bRegion is still set, so it is closed
                        // even if its ends do not meet.
                        Flush();
                        m_bRegion = false;
                    } else if (n == 70)
                        m_dUnit = 25.4;
                    else if (n == 71)
                        m_dUnit = 1.0;
                    else if (n == 90)
                        m_bIncremental = false;
                    else if (n == 91)
                        m_bIncremental = true;
                } else if (c == 'M') {
                    if (n == 0 || n == 2)
                        m_bEnd = true;
                } else {
                    d = n;
                }
            } else if (c == 'X' || c == 'Y' || c == 'I' || c == 'J') {
                double v = 0;
                if (!Number(w, i, v))
                    return false;
                if (c == 'X')
                    p.setX(m_bIncremental ? m_cur.x() + v : v);
                else if (c == 'Y')
                    p.setY(m_bIncremental ? m_cur.y() + v : v);
                else
                    ij[c == 'J'] = v;
                hasXY = hasXY || c == 'X' || c == 'Y';
            } else {
                return m_sink.Fail(L"a command is damaged");
            }
        }
        // From 10 on the number selects an aperture for later flashes and is no operation.
        if (d >= 10) {
            m_nAperture = d;
            return true;
        }
        // m_nLastD starts at 2, so a coordinate before any operation only moves.
        if (d < 0 && hasXY)
            d = m_nLastD;  // a coordinate alone repeats the last operation
        if (d == 1) {
            Draw(p, ij);
        } else if (d == 2) {
            // A move ends the open figure; the next draw begins a new one at m_cur.
            Flush();
            m_cur = p;
        } else if (d == 3) {
            Flush();
            m_cur = p;
            Flash(p);
        }
        if (d >= 1 && d <= 3)
            m_nLastD = d;
        return !m_sink.Failed();
    }

    // Adds the way from m_cur to p to the open figure, as one line or as the chords of an arc, and
    // makes p the current point.
    void Draw(const QPointF& p, const double ij[2])
    {
        // The first draw after a Flush has to supply its own starting point.
        if (m_fig.empty())
            m_fig.push_back(m_cur);
        if (m_nMode == 1) {
            m_fig.push_back(p);
        } else {
            const bool ccw = m_nMode == 3;
            QPointF c = m_cur + QPointF(ij[0], ij[1]);
            if (!m_bMulti) {
                // Single quadrant: the offsets carry no sign; take the centre
                // whose radii to both ends agree best.
                double best = 1e300;
                // Tries the four sign pairs. From (1,0) to (0,1) with offsets 1 and 0, centre
                // (0,0) has radii 1 and 1, a difference of 0, while (2,0) has 1 and 2.236; the
                // first is taken. On a tie the earlier candidate stays.
                for (int sx = -1; sx <= 1; sx += 2)
                    for (int sy = -1; sy <= 1; sy += 2) {
                        const QPointF cc = m_cur + QPointF(sx * std::fabs(ij[0]), sy * std::fabs(ij[1]));
                        const double e = std::fabs(std::hypot(m_cur.x() - cc.x(), m_cur.y() - cc.y()) -
                                                   std::hypot(p.x() - cc.x(), p.y() - cc.y()));
                        if (e < best) {
                            best = e;
                            c = cc;
                        }
                    }
            }
            const double r = std::hypot(m_cur.x() - c.x(), m_cur.y() - c.y());
            const double a0 = std::atan2(m_cur.y() - c.y(), m_cur.x() - c.x());
            double a1 = std::atan2(p.y() - c.y(), p.x() - c.x());
            double sweep = a1 - a0;
            // Equal ends give a sweep of 0, which becomes a full turn: in multi quadrant mode that
            // is a whole circle.
            if (ccw && sweep <= 0)
                sweep += 2 * M_PI;
            if (!ccw && sweep >= 0)
                sweep -= 2 * M_PI;
            // In single quadrant mode an arc of more than a quarter turn goes the other way round:
            // 270 degrees counterclockwise become 90 clockwise.
            if (!m_bMulti && std::fabs(sweep) > M_PI / 2 + 1e-6)
                sweep = ccw ? sweep - 2 * M_PI : sweep + 2 * M_PI;
            // A chord spanning the angle s lies r * (1 - cos(s / 2)) off the arc; the step keeps
            // that to 0.01, but is never below one degree. For r = 1 it is 0.283 rad, so a quarter
            // turn takes ceil(5.55) = 6 chords.
            const double step = r > 0.01 ? std::max(2 * std::acos(1 - 0.01 / r), M_PI / 180) : M_PI / 2;
            const int n = std::clamp(int(std::ceil(std::fabs(sweep) / step)), 1, 3600);
            for (int i = 1; i < n; ++i)
                m_fig.emplace_back(c.x() + r * std::cos(a0 + sweep * i / n), c.y() + r * std::sin(a0 + sweep * i / n));
            // The end is the point from the file, not a computed one, so the next segment joins
            // exactly and Flush can recognise a closed figure by equal ends.
            m_fig.push_back(p);
        }
        m_cur = p;
        m_sink.CheckFigure(m_fig.size());
    }

    // Sends the outline of the selected aperture, centred on c. An undefined number or a kind of 0
    // draws nothing.
    void Flash(const QPointF& c)
    {
        const auto it = m_mapApertures.find(m_nAperture);
        if (it == m_mapApertures.end() || !it->second.kind)
            return;
        const tagAperture& a = it->second;
        const double u = m_dUnit;
        QPainterPath path;
        if (a.kind == 'C' && a.p[0] > 0) {
            // The path has to stand at angle 0 of the circle before the arc is added.
            path.moveTo(c + QPointF(a.p[0] * u / 2, 0));
            CVectorShapeSink::AppendArc(path, c, a.p[0] * u / 2, a.p[0] * u / 2, 0, 0, 2 * M_PI);
        } else if (a.kind == 'R') {
            path.addRect(QRectF(c.x() - a.p[0] * u / 2, c.y() - a.p[1] * u / 2, a.p[0] * u, a.p[1] * u));
        } else if (a.kind == 'O') {
            // Two half circles joined by straight sides. A size of 4 by 2 gives r = 1 and d =
            // (1,0), so the caps sit 1 to the right and left of c. Equal sides give d = (0,0), a
            // circle.
            const double w = a.p[0] * u, h = a.p[1] * u, r = std::min(w, h) / 2;
            const QPointF d = w > h ? QPointF(w / 2 - r, 0) : QPointF(0, h / 2 - r);
            const double rot = w > h ? -M_PI / 2 : 0;  // the flat sides run along the long axis
            path.moveTo(CVectorShapeSink::ArcPoint(c + d, r, r, rot, 0));
            CVectorShapeSink::AppendArc(path, c + d, r, r, rot, 0, M_PI);
            path.lineTo(CVectorShapeSink::ArcPoint(c - d, r, r, rot, M_PI));
            CVectorShapeSink::AppendArc(path, c - d, r, r, rot, M_PI, M_PI);
            path.closeSubpath();
        } else if (a.kind == 'P') {
            const int n = int(a.p[1]);
            // The corners lie on a circle of diameter p[0], the first at the angle rot.
            const double r = a.p[0] * u / 2, rot = a.p[2] * M_PI / 180;
            std::vector<QPointF> pts;
            for (int i = 0; i < n; ++i)
                pts.emplace_back(c.x() + r * std::cos(rot + 2 * M_PI * i / n),
                                 c.y() + r * std::sin(rot + 2 * M_PI * i / n));
            m_sink.AddPolyline(pts, true);
            return;
        }
        m_sink.AddPath(path);
    }

    // Delivers the open figure and empties it. Draws give centre lines only: the aperture's size
    // matters just for flashes. A single point is dropped.
    void Flush()
    {
        if (m_fig.size() >= 2)
            m_sink.AddPolyline(m_fig, m_bRegion || m_fig.front() == m_fig.back());
        m_fig.clear();
    }

    const QByteArray& m_data;
    CVectorShapeSink& m_sink;
    bool m_bFormat = false, m_bTrailing = false, m_bIncremental = false, m_bMulti = false;
    bool m_bRegion = false, m_bEnd = false;
    // Operation starts as a move and interpolation as a straight line; the unit below is inches
    // until the file says otherwise.
    int m_nInt = 2, m_nDec = 4, m_nMode = 1, m_nAperture = 0, m_nLastD = 2;
    double m_dUnit = 25.4;
    QPointF m_cur;
    std::vector<QPointF> m_fig;
    std::map<int, tagAperture> m_mapApertures;
};
}  // namespace

// On false, count is 0 and group has received nothing.
bool CParseGerber::ParseFile(const CString& path, CGroupShape* group, int& count)
{
    count = 0;
    QByteArray data;
    if (!group || !ReadVectorFile(path, data))
        return false;
    CGroupShape read;
    CVectorShapeSink sink(&read);
    if (!CGerberReader(data, sink).Run())
        return false;
    // A file that was read without an error but gave no shapes also counts as failed.
    if (!HasVectorShapes(read))
        return false;
    group->TakeChildrenFrom(read);
    count = int(sink.GetShapeCount());
    return true;
}
