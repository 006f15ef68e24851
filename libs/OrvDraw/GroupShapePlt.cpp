// HPGL (".plt") reader: pen moves and draws (PU, PD, PA, PR), circles (CI)
// and arcs (AA, AR) at 40 plotter units per millimetre; labels and pen,
// speed and line-type settings are passed over.
#include <QFile>

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "GroupShape.h"
#include "VectorLimits.h"
#include "VectorShapeSink.h"

namespace {
constexpr double kUnitsPerMm = 40.0;

// Walks the bytes once, turning commands into figures for the sink. m_cur and m_fig stay in
// plotter units; Emit alone converts the points to millimetres. The data is held by reference and
// must outlive the reader.
class CPltReader {
public:
    CPltReader(const QByteArray& data, CVectorShapeSink& sink) : m_data(data), m_sink(sink) {}

    bool Run()
    {
        while (!m_sink.Failed()) {
            SkipSeparators();
            if (m_pos >= m_data.size())
                break;
            const char c = m_data[m_pos];
            if (!std::isalpha(static_cast<unsigned char>(c))) {
                if (c == '\x1b') {  // device control: ESC . x ... up to ':' or a letter
                    SkipEscape();
                    continue;
                }
                // Params consumes the numbers that directly follow a command, so one met here has
                // lost its command, as in "PD;10,20", where the semicolon ended PD.
                if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.')
                    return m_sink.Fail(L"a number stands where a command should");
                ++m_pos;
                continue;
            }
            if (m_pos + 1 >= m_data.size())
                break;
            const char cmd[2] = {char(std::toupper(static_cast<unsigned char>(c))),
                                 char(std::toupper(static_cast<unsigned char>(m_data[m_pos + 1])))};
            m_pos += 2;
            if (!Command(cmd[0], cmd[1]))
                return false;
        }
        // A figure still open when the data ends is drawn too.
        Flush();
        return !m_sink.Failed();
    }

private:
    bool Command(char a, char b)
    {
        if (a == 'L' && b == 'B') {  // label text up to the end-of-text byte
            // The label must be skipped before Params runs, since its text may hold letters and
            // semicolons that would read as commands. Without an end byte, the rest of the data
            // counts as label.
            const int end = m_data.indexOf('\x03', m_pos);
            m_pos = end < 0 ? int(m_data.size()) : end + 1;
            return true;
        }
        std::vector<double> v;
        // Parameters are read for every other command, even ones ignored later, so that their
        // numbers do not turn up in Run as stray ones.
        if (!Params(v))
            return false;
        if (a == 'P' && (b == 'U' || b == 'D' || b == 'A' || b == 'R')) {
            // PU and PD change only the pen, PA and PR only the coordinate mode; all four then
            // move through the pairs that follow.
            if (b == 'U')
                m_bDown = false;
            else if (b == 'D')
                m_bDown = true;
            else
                m_bRelative = b == 'R';
            if (v.size() % 2)
                return m_sink.Fail(L"a coordinate pair is incomplete");
            if (!m_bDown)
                Flush();
            for (size_t i = 0; i < v.size(); i += 2) {
                // PenTo updates m_cur, so each relative pair starts from the previous one: from
                // (100, 100), PR40,0,0,40 goes to (140, 100) and then (140, 140).
                QPointF p = m_bRelative ? m_cur + QPointF(v[i], v[i + 1]) : QPointF(v[i], v[i + 1]);
                if (!m_sink.CheckPoint(p.x() / kUnitsPerMm, p.y() / kUnitsPerMm))
                    return false;
                PenTo(p);
            }
            if (b == 'U')
                Flush();
            return m_sink.CheckFigure(m_fig.size());
        }
        if (a == 'C' && b == 'I') {
            if (v.empty())
                return m_sink.Fail(L"a circle has no radius");
            const double r = std::fabs(v[0]);
            if (!m_sink.CheckPoint(r / kUnitsPerMm, 0))
                return false;
            // A circle is a figure of its own, so any open line is emitted first. m_cur stays at
            // the centre, and later drawing starts from there.
            Flush();
            std::vector<QPointF> pts;
            ArcPoints(m_cur, r, 0, 2 * M_PI, pts);
            Emit(pts, true);
            return true;
        }
        if (a == 'A' && (b == 'A' || b == 'R')) {
            if (v.size() < 3)
                return m_sink.Fail(L"an arc lacks its centre or angle");
            const QPointF c = b == 'R' ? m_cur + QPointF(v[0], v[1]) : QPointF(v[0], v[1]);
            if (!m_sink.CheckPoint(c.x() / kUnitsPerMm, c.y() / kUnitsPerMm) || !std::isfinite(v[2]) ||
                std::fabs(v[2]) > 3600)
                return m_sink.Fail(L"an arc is out of range");
            const QPointF d = m_cur - c;
            // Radius and start angle come from the pen's position relative to the centre. With the
            // pen at (40, 0), centre (0, 0) and 90 degrees, the radius is 40 units, or 1 mm, and
            // the arc ends at (0, 40).
            const double r = std::hypot(d.x(), d.y());
            std::vector<QPointF> pts;
            ArcPoints(c, r, std::atan2(d.y(), d.x()), v[2] * M_PI / 180, pts);
            // Point 0 is the pen's present position, which PenTo adds itself when it starts a
            // figure. With the pen up, the arc only moves it.
            for (size_t i = 1; i < pts.size(); ++i)
                PenTo(pts[i]);
            return m_sink.CheckFigure(m_fig.size());
        }
        if (a == 'I' && b == 'N') {
            Flush();
            m_cur = {};
            m_bDown = m_bRelative = false;
        }
        return true;  // settings the drawing does not need
    }

    // The start point is stored only with the first drawn move, so a pen lowered without moving
    // leaves no figure.
    void PenTo(const QPointF& p)
    {
        if (m_bDown) {
            if (m_fig.empty())
                m_fig.push_back(m_cur);
            m_fig.push_back(p);
        } else {
            Flush();
        }
        m_cur = p;
    }

    void ArcPoints(QPointF c, double r, double a0, double sweep, std::vector<QPointF>& out)
    {
        // Chords within 0.01 mm, at most one per degree.
        const double rm = r / kUnitsPerMm;
        // A chord strays from the arc by r(1 - cos(step / 2)), solved here for 0.01 mm. At 10 mm
        // radius the step is about 0.0895 rad, so a full circle takes 71 chords. Tiny radii use
        // quarter turns, because under 0.005 mm the argument of acos would drop below -1.
        const double step = rm > 0.01 ? std::max(2 * std::acos(1 - 0.01 / rm), M_PI / 180) : M_PI / 2;
        // At least one chord, so a zero sweep does not divide by zero below.
        const int n = std::clamp(int(std::ceil(std::fabs(sweep) / step)), 1, 3600);
        for (int i = 0; i <= n; ++i) {
            const double a = a0 + sweep * i / n;
            out.emplace_back(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        }
    }

    // Scales the points in place, so the caller's vector is in millimetres afterwards and must not
    // be extended in plotter units; Flush clears m_fig right after.
    void Emit(std::vector<QPointF>& pts, bool closed)
    {
        for (QPointF& p : pts)
            p /= kUnitsPerMm;
        m_sink.AddPolyline(pts, closed || (pts.size() > 2 && pts.front() == pts.back()));
    }

    void Flush()
    {
        // A single point makes no line and is dropped.
        if (m_fig.size() >= 2)
            Emit(m_fig, false);
        m_fig.clear();
    }

    void SkipSeparators()
    {
        while (m_pos < m_data.size() && (std::isspace(static_cast<unsigned char>(m_data[m_pos])) ||
                                         m_data[m_pos] == ';' || m_data[m_pos] == ','))
            ++m_pos;
    }

    void SkipEscape()
    {
        ++m_pos;
        while (m_pos < m_data.size() && m_data[m_pos] != ':' &&
               !std::isalpha(static_cast<unsigned char>(m_data[m_pos])))
            ++m_pos;
        // Steps over the terminator. If none was found, m_pos ends one past the size, which is why
        // callers test with >= and not ==.
        ++m_pos;
    }

    // Numbers up to the terminator or the next command.
    bool Params(std::vector<double>& v)
    {
        // Stops in front of the terminator without consuming it; Run skips separators before the
        // next command.
        for (;;) {
            while (m_pos < m_data.size() && (m_data[m_pos] == ',' || m_data[m_pos] == ' ' || m_data[m_pos] == '\t' ||
                                             m_data[m_pos] == '\r' || m_data[m_pos] == '\n'))
                ++m_pos;
            if (m_pos >= m_data.size() || m_data[m_pos] == ';' ||
                std::isalpha(static_cast<unsigned char>(m_data[m_pos])) || m_data[m_pos] == '\x1b')
                return true;
            const char* s = m_data.constData() + m_pos;
            const char c = *s;
            if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.'))
                return m_sink.Fail(L"a command has a parameter that is not a number");
            // Numbers are short; copy a bounded piece so strtod never runs past the data.
            char buf[40] = {};
            int len = 0;
            // Stopping at 39 characters leaves the last byte of the zeroed buffer as the
            // terminator strtod needs.
            while (m_pos + len < m_data.size() && len < 39) {
                const char d = m_data[m_pos + len];
                if (!(std::isdigit(static_cast<unsigned char>(d)) || d == '-' || d == '+' || d == '.'))
                    break;
                buf[len] = d;
                ++len;
            }
            char* end = nullptr;
            const double x = std::strtod(buf, &end);
            // The whole run must be one number: "10-5" is collected as a piece, strtod stops after
            // 10, and the file is refused.
            if (end == buf || end != buf + len || !std::isfinite(x))
                return m_sink.Fail(L"a command has a parameter that is not a number");
            m_pos += len;
            if (v.size() >= 1000000)
                return m_sink.Fail(L"a command has too many parameters");
            v.push_back(x);
        }
    }

    const QByteArray& m_data;
    CVectorShapeSink& m_sink;
    qsizetype m_pos = 0;
    QPointF m_cur;
    bool m_bDown = false, m_bRelative = false;
    std::vector<QPointF> m_fig;
};
}  // namespace

// Returns a new group the caller owns, or null when the file cannot be read, a command fails, or
// nothing drawable results. Shapes added before a failure are destroyed with the group.
CGroupShape* CGroupShape::ParserPltFile(const CString& path)
{
    QByteArray data;
    if (!ReadVectorFile(path, data))
        return nullptr;
    auto group = std::make_unique<CGroupShape>();
    CVectorShapeSink sink(group.get());
    if (!CPltReader(data, sink).Run())
        return nullptr;
    if (!HasVectorShapes(*group))
        return nullptr;
    return group.release();
}
