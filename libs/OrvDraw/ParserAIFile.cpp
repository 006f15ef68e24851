/*
 * Reads Illustrator drawings, either PDF based or in the older PostScript style, and builds shapes
 * from them. ParseAI chooses the reader by the file's first bytes. Both readers send operators
 * with their operands to one CAiPathBuilder, which applies the transform and writes one tagAIPT
 * record per segment. The records reach m_vecPoints only when the whole read succeeded, and
 * MakeGroup then turns them into polylines and Bezier curves. Reading and building both look now
 * and then whether they were stopped.
 */
#include "ParserAIFile.h"

#include <QFile>
#include <QTransform>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "BezierCurve.h"
#include "DrawModule.h"
#include "Files.h"
#include "GroupShape.h"
#include "PdfPageReader.h"
#include "PolyLine.h"
#include "VectorLimits.h"
#include "VectorShapeSink.h"

namespace {

// How often the loop over a file's bytes looks whether the read was stopped.
constexpr qsizetype kStopCheckBytes = 1 << 20;

// Why a drawing past a bound is refused, with the bound.
CString UnpackedReason()
{
    CString reason;
    // Shifting by 20 bits turns bytes into MiB.
    reason.Format(L"the file's drawing unpacks to more than %d MiB", int(VECTOR_MAX_UNPACKED_BYTES >> 20));
    return reason;
}

CString OperatorsReason()
{
    CString reason;
    reason.Format(L"the file's drawing holds more than %d path operators", int(VECTOR_MAX_OPERATORS));
    return reason;
}

// Collects the path operators into AI point records, one path at a time.
class CAiPathBuilder {
public:
    // The records go straight into the caller's vector, which must outlive the builder.
    explicit CAiPathBuilder(std::vector<tagAIPT>& out) : m_out(out) {}

    // op with its numeric operands; false when the file must be refused.
    bool Op(const std::string& op, const std::vector<double>& v)
    {
        // Counted before anything else, so operators that draw nothing use up the bound too.
        if (++m_nOps > VECTOR_MAX_OPERATORS)
            return Fail(OperatorsReason(), VECTOR_BOUND_OPERATORS);
        if (!GoesOn())
            return false;
        for (double d : v)
            if (!std::isfinite(d) || std::fabs(d) > VECTOR_MAX_COORD * 3)
                return Fail(L"a coordinate is out of range");
        // Points are placed when they are read, so a later cm does not move what is already in the
        // path.
        auto pt = [&](size_t i) { return m_ctm.map(QPointF(v[i], v[i + 1])); };
        if (op == "q") {
            if (m_stack.size() >= 256)
                return Fail(L"the graphics state is nested too deeply");
            m_stack.push_back(m_ctm);
        } else if (op == "Q") {
            // A Q without a matching q is passed over.
            if (!m_stack.empty()) {
                m_ctm = m_stack.back();
                m_stack.pop_back();
            }
        } else if (op == "cm" && v.size() == 6) {
            // Qt applies the left matrix first, so a point passes through the new matrix and then
            // the earlier ones. After a shift by 10, a scaling by 2 takes x = 3 to 6 and then to
            // 16.
            m_ctm = QTransform(v[0], v[1], v[2], v[3], v[4], v[5]) * m_ctm;
        } else if ((op == "m") && v.size() == 2) {
            // A new start delivers the path before it, open as it stands.
            EndSub();
            m_start = m_cur = pt(0);
        } else if ((op == "l" || op == "L") && v.size() == 2) {
            // A line uses only the first two points of a segment; the others are filled so that
            // the range check in Seg sees valid values.
            Seg(m_cur, pt(0), pt(0), pt(0), false);
        } else if ((op == "c" || op == "C") && v.size() == 6) {
            Seg(m_cur, pt(0), pt(2), pt(4), true);
        } else if ((op == "v" || op == "V") && v.size() == 4) {
            // With v the current point doubles as the first control point; with y, below, the end
            // doubles as the second.
            Seg(m_cur, m_cur, pt(0), pt(2), true);
        } else if ((op == "y" || op == "Y") && v.size() == 4) {
            Seg(m_cur, pt(0), pt(2), pt(2), true);
        } else if (op == "re" && v.size() == 4) {
            // A rectangle is a path of its own, so an unfinished one is delivered first.
            EndSub();
            // Each corner is mapped by itself, so a rotated or skewed transform gives the right
            // four-sided figure.
            const QPointF a = m_ctm.map(QPointF(v[0], v[1])), b = m_ctm.map(QPointF(v[0] + v[2], v[1])),
                          c = m_ctm.map(QPointF(v[0] + v[2], v[1] + v[3])), d = m_ctm.map(QPointF(v[0], v[1] + v[3]));
            m_start = m_cur = a;
            Seg(a, b, b, b, false);
            Seg(b, c, c, c, false);
            Seg(c, d, d, d, false);
            Seg(d, a, a, a, false);
            EndSub();
        } else if (op == "h" || op == "H") {
            Close();
        } else if (op == "s" || op == "b" || op == "b*" || op == "f" || op == "F" || op == "f*" || op == "S" ||
                   op == "B" || op == "B*" || op == "n" || op == "N") {
            // Painting ends the path; the lower-case AI forms (and b) close it first.
            if (op == "s" || op == "b" || op == "b*" || op == "f" || op == "f*")
                Close();
            // This holds for n and N as well: a path that is not painted is still delivered.
            EndSub();
        }
        return !m_bFailed;
    }
    // Call once after the last operator, since a file may end without painting its last path. Look
    // at Failed afterwards, as this delivery can still hit the point bound.
    void Finish() { EndSub(); }
    // False (and failed) once the read was stopped.
    bool GoesOn() { return !VectorReadStopped() || Fail(L"the read was stopped"); }
    bool Failed() const { return m_bFailed; }

private:
    // A line runs from p[0] to p[1]; a curve uses all four, with its end in p[3].
    struct tagSeg {
        QPointF p[4];
        bool curve;
    };
    // Keeps the first reason, as later failures only follow from it. Returns false so that callers
    // can pass it on.
    bool Fail(const CString& why, VECTOR_READ_BOUND bound = VECTOR_BOUND_NONE)
    {
        if (!m_bFailed)
            SetVectorReadError(why, bound);
        m_bFailed = true;
        return false;
    }
    // Adds a segment and moves the current point to its end. The range test is a negated
    // comparison so that NaN, which compares false, is refused as well.
    void Seg(QPointF a, QPointF b, QPointF c, QPointF d, bool curve)
    {
        // Checked as placed: numbers in range can still make a transform
        // that throws points beyond any drawing, or to infinity and NaN.
        for (const QPointF& p : {a, b, c, d})
            if (!(std::fabs(p.x()) <= VECTOR_MAX_COORD * 3 && std::fabs(p.y()) <= VECTOR_MAX_COORD * 3)) {
                Fail(L"a coordinate is out of range");
                return;
            }
        tagSeg s{{a, b, c, d}, curve};
        m_sub.push_back(s);
        m_cur = s.p[curve ? 3 : 1];
        if (m_sub.size() > VECTOR_MAX_POINTS)
            Fail(L"the file holds too many points", VECTOR_BOUND_POINTS);
    }
    // Adds the closing line only when the path does not already end at its start. Either way
    // drawing goes on from the start point.
    void Close()
    {
        if (!m_sub.empty() && m_cur != m_start)
            Seg(m_cur, m_start, m_start, m_start, false);
        m_cur = m_start;
    }
    // A path with any curve is delivered as curves (lines as straight cubics).
    void EndSub()
    {
        if (m_sub.empty() || m_bFailed)
            return;
        // A single curve decides for the whole path, because MakeGroup extends a shape only with
        // records of the same kind.
        bool anyCurve = false;
        for (const tagSeg& s : m_sub)
            anyCurve = anyCurve || s.curve;
        // Bounds the records of all paths together; Seg bounds only the open one.
        if (m_out.size() + m_sub.size() > VECTOR_MAX_POINTS) {
            Fail(L"the file holds too many points", VECTOR_BOUND_POINTS);
            return;
        }
        bool first = true;
        for (const tagSeg& s : m_sub) {
            tagAIPT a{};
            // The first record carries the mark at which MakeGroup begins a new shape.
            a.bNew = first ? 1 : 0;
            a.cOp = anyCurve ? 'c' : 'L';
            // A line from A to B becomes the cubic A, A, B, B, which runs straight.
            const QPointF q[4] = {s.p[0], s.curve ? s.p[1] : s.p[0], s.curve ? s.p[2] : s.p[1], s.p[s.curve ? 3 : 1]};
            if (anyCurve)
                for (int i = 0; i < 4; ++i)
                    a.pt[i] = {float(q[i].x()), float(q[i].y())};
            else
                a.pt[0] = {float(s.p[0].x()), float(s.p[0].y())}, a.pt[1] = {float(s.p[1].x()), float(s.p[1].y())};
            m_out.push_back(a);
            first = false;
        }
        m_sub.clear();
    }

    std::vector<tagAIPT>& m_out;
    std::vector<tagSeg> m_sub;
    QPointF m_cur, m_start;
    // Starts as the identity; q saves it and Q brings it back.
    QTransform m_ctm;
    std::vector<QTransform> m_stack;
    size_t m_nOps = 0;
    bool m_bFailed = false;
};

// The builder as the PDF module's sink.
class CAiOperatorSink : public CPdfOperatorSink {
public:
    explicit CAiOperatorSink(CAiPathBuilder& b) : m_b(b) {}
    bool Op(const std::string& op, const std::vector<double>& operands) override { return m_b.Op(op, operands); }
    // Asking marks the builder as failed when the read was stopped, so a stop cannot end as a
    // success.
    bool Stopped() override { return !m_b.GoesOn(); }

private:
    CAiPathBuilder& m_b;
};

// The reader in libOrvDrawPdf.so, loaded once at first use.
KvtReadPdfFirstPageFn PdfPageReader()
{
    return DrawModuleFunction<KvtReadPdfFirstPageFn>("libOrvDrawPdf.so", "KvtReadPdfFirstPage");
}

bool ParsePdf(const QByteArray& data, CAiPathBuilder& b)
{
    const KvtReadPdfFirstPageFn read = PdfPageReader();
    // The library is looked up at run time, so its absence is an ordinary failure with a reason.
    if (!read) {
        SetVectorReadError(L"the PDF reader (libOrvDrawPdf.so) cannot be loaded");
        return false;
    }
    CAiOperatorSink sink(b);
    switch (read(data.constData(), size_t(data.size()), VECTOR_MAX_UNPACKED_BYTES, VECTOR_MAX_OPERATORS, &sink)) {
        case PDF_PAGE_OK:
            // The module may finish its page although the builder refused an operator; the reason
            // is then already set.
            return !b.Failed();
        case PDF_PAGE_TOO_LARGE:
            SetVectorReadError(UnpackedReason(), VECTOR_BOUND_UNPACKED);
            return false;
        case PDF_PAGE_TOO_MANY_OPERATORS:
            SetVectorReadError(OperatorsReason(), VECTOR_BOUND_OPERATORS);
            return false;
        case PDF_PAGE_STOPPED:
            SetVectorReadError(L"the read was stopped");
            return false;
        case PDF_PAGE_NO_PAGE:
            SetVectorReadError(L"the file has no page");
            return false;
        // Any other result is taken as damage.
        default:
            SetVectorReadError(L"the file is damaged");
            return false;
    }
}

// The PostScript-style body of older files: numbers and operators; procedure
// bodies, strings, names and comments are passed over.
bool ParsePostScript(const QByteArray& data, CAiPathBuilder& b)
{
    // Numbers wait here until an operator takes them. Strings, names, arrays and closing braces
    // clear them, so that the next operator gets only its own.
    std::vector<double> operands;
    // While this is above 0, numbers and operators are skipped, since a procedure body is only
    // defined there, not run.
    int braces = 0;
    for (qsizetype i = 0, checked = 0; i < data.size() && !b.Failed();) {
        // Procedure bodies and strings reach no operator that looks.
        if (i - checked > kStopCheckBytes) {
            checked = i;
            if (!b.GoesOn())
                return false;
        }
        const char c = data[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '%') {
            while (i < data.size() && data[i] != '\n' && data[i] != '\r')
                ++i;
        } else if (c == '(') {
            // The loop begins on the opening parenthesis itself. For (a(b)c) the depth goes 1, 2,
            // 1, 0 and the string ends at the last one.
            int depth = 0;
            for (; i < data.size(); ++i) {
                if (data[i] == '\\') {
                    // Skips the character after a backslash, so an escaped parenthesis does not
                    // count.
                    ++i;
                    continue;
                }
                if (data[i] == '(')
                    ++depth;
                else if (data[i] == ')' && --depth == 0)
                    break;
            }
            ++i;
            operands.clear();
        } else if (c == '{') {
            ++braces;
            ++i;
        } else if (c == '}') {
            // A closing brace too many must not drive the depth below 0, or the next body would be
            // read as drawing.
            braces = std::max(0, braces - 1);
            ++i;
            operands.clear();
        } else if (c == '<' || c == '>' || c == '[' || c == ']' || c == '/') {
            // Hex strings, arrays and names carry no path.
            ++i;
            // Stops at the closing bracket, which the next round of the main loop passes over.
            if (c == '<')
                while (i < data.size() && data[i] != '>')
                    ++i;
            while (c == '/' && i < data.size() && !std::isspace(static_cast<unsigned char>(data[i])) &&
                   !std::strchr("()<>[]{}/%", data[i]))
                ++i;
            operands.clear();
        } else {
            qsizetype j = i;
            while (j < data.size() && !std::isspace(static_cast<unsigned char>(data[j])) &&
                   !std::strchr("()<>[]{}/%", data[j]))
                ++j;
            // Happens at a stray closing parenthesis, or at a zero byte, which strchr finds as the
            // end of its list. Without this step the loop would stay here for ever.
            if (j == i) {
                ++i;
                continue;
            }
            const QByteArray tok = data.mid(i, j - i);
            i = j;
            if (braces > 0)
                continue;
            bool ok = false;
            // A token of 40 characters or more is not tried as a number and goes on as an
            // operator.
            const double v = tok.size() < 40 ? tok.toDouble(&ok) : 0;
            if (ok) {
                // Path operators take at most six operands; the cap keeps a long run of numbers
                // from growing the vector.
                if (operands.size() < 16)
                    operands.push_back(v);
            } else {
                // The result is not needed here, as the loop condition looks at Failed.
                b.Op(tok.toStdString(), operands);
                operands.clear();
            }
        }
    }
    return !b.Failed();
}
}  // namespace

bool CParserAIFile::ParseAI(const CString& path)
{
    // Emptied first, so after a failure no points of an earlier file remain.
    m_vecPoints.clear();
    QByteArray data;
    if (!ReadVectorFile(path, data))
        return false;
    std::vector<tagAIPT> pts;
    CAiPathBuilder b(pts);
    bool ok = false;
    if (data.startsWith("%PDF")) {
        ok = ParsePdf(data, b);
    } else if (data.startsWith("%!PS-Adobe")) {
        ok = ParsePostScript(data, b);
    } else {
        SetVectorReadError(L"the file is not an Illustrator drawing");
        return false;
    }
    if (!ok)
        return false;
    // Delivers what is still open; because that can fail, Failed is asked once more.
    b.Finish();
    if (b.Failed())
        return false;
    m_vecPoints = std::move(pts);
    return true;
}

// The caller owns the returned group. Null means that the read was stopped; a drawing without
// records gives an empty group.
CGroupShape* CParserAIFile::MakeGroup() const
{
    auto group = std::make_unique<CGroupShape>();
    // line and curve point to the shape that is being extended, which the group already owns.
    // Starting one kind clears the other.
    CPolyLine* line = nullptr;
    CBezierCurve* curve = nullptr;
    std::vector<tagPOINTF> linePts;
    // Points are gathered in linePts and set in one go when the line ends. It must run before a
    // new shape starts, or the points would be lost.
    auto endLine = [&] {
        if (line)
            line->SetPoints(linePts);
        line = nullptr;
        linePts.clear();
    };
    // The segments (0,0)-(1,0) and (1,0)-(1,1) thus give three points, not four.
    auto append = [&](const tagPOINTF& p) {
        // A segment starts where the last ended: that point is there already.
        if (linePts.empty() || linePts.back().x != p.x || linePts.back().y != p.y)
            linePts.push_back(p);
    };
    auto segment = [](const tagAIPT& a) {
        BEZIER_4POINTF s;
        s.p1 = a.pt[0];
        s.p2 = a.pt[1];
        s.p3 = a.pt[2];
        s.p4 = a.pt[3];
        return s;
    };
    size_t n = 0;
    for (const tagAIPT& a : m_vecPoints) {
        // Asks only at every VECTOR_STOP_CHECK_EVERY-th record; on a stop the unique_ptr frees the
        // group with what it holds.
        if (++n % VECTOR_STOP_CHECK_EVERY == 0 && VectorReadStopped()) {
            endLine();
            SetVectorReadError(L"the read was stopped");
            return nullptr;
        }
        if (a.bNew && a.cOp == 'L') {
            endLine();
            curve = nullptr;
            line = new CPolyLine;
            group->AddChild(line);
            append(a.pt[0]);
            append(a.pt[1]);
        } else if (a.bNew && a.cOp == 'c') {
            endLine();
            curve = new CBezierCurve;
            curve->m_nSegFlag = 1;
            group->AddChild(curve);
            curve->AddSegment(segment(a));
        } else if (!a.bNew && line && a.cOp == 'L') {
            append(a.pt[0]);
            append(a.pt[1]);
        } else if (!a.bNew && curve && a.cOp == 'c') {
            curve->AddSegment(segment(a));
        }
    }
    // No new shape follows the last line, so its points are set here.
    endLine();
    return group.release();
}
