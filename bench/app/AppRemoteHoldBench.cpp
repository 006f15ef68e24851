// How long the other hosts wait while one host works with a big drawing: a
// host polls "GMS" every 50 ms while another opens ("ODC") a drawing of
// 200,000 shapes (DXF, SVG, Illustrator, the program's own format; drawings of
// one shape of a million segments are AppRemoteBench's), puts a file of
// 200,000 shapes in a shape's
// place ("SPI" with "FP") or marks a drawing of 200,000 shapes ("ME", until
// its "MS"): the longest wait from the request until 3 s after its reply,
// against the same polling with nothing going on. And how long a small file
// waits for its reply while other hosts' big files are read: a 2 KB DXF
// while two hosts open DXFs of 200,000 shapes, an empty DXF while 17 hosts
// open DXFs at once. KvtApp runs with its main window on the offscreen
// platform and one simulated card, in a private network namespace, as the
// other program benchmarks start it.
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <poll.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "AppStage.h"
#include "GeneratedDxf.h"
#include "NativeDrawing.h"

namespace {

using Clock = std::chrono::steady_clock;

const int kPort = 5813;
const int kStartMs = 30000;
const int kShapes = 200000;
// After a reply the window makes its picture: the polls go on that long.
const int kTailMs = 3000;
// A request that takes longer than this has hung.
const int kReplyMs = 600000;
const double kGoalMs = 200;

double MsSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// One host's connection: requests out, replies in, one at a time.
class CHost {
public:
    CHost() : m_fd(TryConnect(kPort)) {}
    ~CHost()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CHost(const CHost&) = delete;
    CHost& operator=(const CHost&) = delete;
    bool Ok() const { return m_fd >= 0; }
    bool Send(const std::string& request)
    {
        const std::string framed = request + "#";
        return ::send(m_fd, framed.data(), framed.size(), MSG_NOSIGNAL) == ssize_t(framed.size());
    }
    // The next reply (without its '#'), or empty when none came within ms.
    std::string Next(int ms)
    {
        QElapsedTimer t;
        t.start();
        for (;;) {
            const size_t end = m_strIn.find("}#");
            if (end != std::string::npos) {
                std::string reply = m_strIn.substr(0, end + 1);
                m_strIn.erase(0, end + 2);
                return reply;
            }
            const qint64 left = ms - t.elapsed();
            pollfd p{m_fd, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, int(std::min<qint64>(left, 100))) < 0)
                return {};
            if (!(p.revents & POLLIN))
                continue;
            char buf[4096];
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            if (n <= 0)
                return {};
            m_strIn.append(buf, size_t(n));
        }
    }
    std::string Ask(const std::string& request, int ms = kReplyMs) { return Send(request) ? Next(ms) : std::string(); }

private:
    int m_fd;
    std::string m_strIn;
};

// A host polling "GMS" every 50 ms, each poll's send and answer kept.
class CPoller {
public:
    CPoller()
    {
        m_thread = std::thread([this] {
            while (!m_bStop && m_host.Ok()) {
                const Clock::time_point sent = Clock::now();
                if (m_host.Ask(R"({"F":"GMS"})", 120000).empty())
                    return;
                m_vecPolls.emplace_back(sent, Clock::now());
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    ~CPoller() { Stop(); }
    CPoller(const CPoller&) = delete;
    CPoller& operator=(const CPoller&) = delete;
    // The longest wait (ms) of the polls sent from from on; ends the polling.
    double Longest(Clock::time_point from)
    {
        Stop();
        double longest = 0;
        for (const auto& [sent, answered] : m_vecPolls)
            if (sent >= from)
                longest = std::max(longest, std::chrono::duration<double, std::milli>(answered - sent).count());
        return longest;
    }

private:
    void Stop()
    {
        m_bStop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    CHost m_host;
    std::atomic<bool> m_bStop{false};
    std::vector<std::pair<Clock::time_point, Clock::time_point>> m_vecPolls;
    std::thread m_thread;
};

std::string Num(std::mt19937& rng, double lo, double hi)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.4f", std::uniform_real_distribution<double>(lo, hi)(rng));
    return b;
}

// n paths of a line, a curve and an arc, 50 to a group with its transform.
std::string MakeSvg(int n)
{
    std::mt19937 rng(11);
    std::string s =
        "<?xml version='1.0'?>\n<svg xmlns='http://www.w3.org/2000/svg' width='400mm' height='300mm' "
        "viewBox='0 0 400 300'>\n";
    for (int i = 0; i < n; ++i) {
        if (i % 50 == 0)
            s += std::string(i ? "</g>\n" : "") + "<g transform='translate(" + Num(rng, 0, 40) + " " + Num(rng, 0, 30) +
                 ")' stroke='black' fill='none'>\n";
        s += "<path d='M" + Num(rng, 0, 350) + " " + Num(rng, 0, 250) + " l" + Num(rng, -5, 5) + " " + Num(rng, -5, 5) +
             " c" + Num(rng, -3, 3) + " " + Num(rng, -3, 3) + " " + Num(rng, -3, 3) + " " + Num(rng, -3, 3) + " " +
             Num(rng, -3, 3) + " " + Num(rng, -3, 3) + " a2 1.5 0 0 1 " + Num(rng, -4, 4) + " " + Num(rng, -4, 4) +
             " z'/>\n";
    }
    return s + "</g>\n</svg>\n";
}

// An Illustrator file of the PostScript kind: n paths of a line and a curve.
std::string MakeAi(int n)
{
    std::mt19937 rng(13);
    std::string s = "%!PS-Adobe-3.0\n%%Creator: bench\n%%BoundingBox: 0 0 1100 850\n%%EndProlog\n";
    for (int i = 0; i < n; ++i)
        s += Num(rng, 0, 1000) + " " + Num(rng, 0, 800) + " m\n" + Num(rng, 0, 1000) + " " + Num(rng, 0, 800) + " l\n" +
             Num(rng, 0, 1000) + " " + Num(rng, 0, 800) + " " + Num(rng, 0, 1000) + " " + Num(rng, 0, 800) + " " +
             Num(rng, 0, 1000) + " " + Num(rng, 0, 800) + " c\nS\n";
    return s + "%%EOF\n";
}

bool Save(const QString& path, const std::string& body)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(body.data(), qint64(body.size())) == qint64(body.size());
}

std::string Name(const QString& path)
{
    return QFileInfo(path).fileName().toStdString();
}

std::string Odc(const QString& path)
{
    return R"({"F":"ODC","DP":")" + path.toStdString() + "\"}";
}

void Close(CHost& host, const std::vector<std::string>& titles)
{
    std::string list;
    for (const std::string& t : titles)
        list += (list.empty() ? "\"" : ",\"") + t + "\"";
    host.Ask(R"({"F":"CDC","DC":[)" + list + "]}", 120000);
}

// The median of rounds, their spread and the goal.
void Report(const char* what, std::vector<double> v, const char* unit = "ms")
{
    std::sort(v.begin(), v.end());
    const double median = v.empty() ? 0 : v[v.size() / 2];
    std::printf("  %s: median %.0f %s (spread %.0f to %.0f, %zu rounds), goal under %.0f %s%s\n", what, median, unit,
                v.empty() ? 0 : v.front(), v.empty() ? 0 : v.back(), v.size(), kGoalMs, unit,
                !v.empty() && median < kGoalMs ? "" : " NOT met");
    std::fflush(stdout);
}

// One case: act runs the request of the working host (returning once it is
// answered), while another host polls; the longest "GMS" wait from the
// request until kTailMs after. The working host's own time goes to took.
double Held(const std::function<void()>& act, double& took)
{
    CPoller poller;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const Clock::time_point from = Clock::now();
    act();
    took = MsSince(from);
    std::this_thread::sleep_for(std::chrono::milliseconds(kTailMs));
    return poller.Longest(from);
}

struct tagCase {
    // act: the request, true once its reply came (the round's number picks
    // the file's copy).
    tagCase(const char* what, std::function<bool(CHost&, int)> act) : pWhat(what), act(std::move(act)) {}
    const char* pWhat;
    std::function<bool(CHost&, int)> act;
    std::vector<double> held, took;
    int nUnanswered = 0;
};

// A host's "ODC" of its own copy of file; the drawing is closed afterwards.
tagCase OpenCase(const char* what, const QString& dir, const QString& file)
{
    return tagCase(what, [dir, file](CHost& host, int round) {
        const QString copy = dir + "/r" + QString::number(round) + "-" + QFileInfo(file).fileName();
        QFile::copy(file, copy);
        return !host.Ask(Odc(copy)).empty();
    });
}

// Hosts open big files while one more host opens a small one: that host's
// wait for its reply (ms), every drawing closed afterwards.
double SmallBehindBig(const std::vector<QString>& big, const QString& small)
{
    std::vector<std::unique_ptr<CHost>> hosts;
    for (size_t i = 0; i < big.size(); ++i) {
        hosts.push_back(std::make_unique<CHost>());
        hosts.back()->Send(Odc(big[i]));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    CHost last;
    const Clock::time_point sent = Clock::now();
    const std::string reply = last.Ask(Odc(small));
    const double waited = MsSince(sent);
    std::vector<std::string> titles;
    for (size_t i = 0; i < big.size(); ++i) {
        hosts[i]->Next(kReplyMs);
        titles.push_back(Name(big[i]));
    }
    titles.push_back(Name(small));
    Close(last, titles);
    return reply.empty() ? kReplyMs : waited;
}

}  // namespace

// "AppRemoteHoldBench [ROUNDS [CASE]]": 3 rounds of every case unless told;
// CASE picks the cases whose description holds it ("SPI", "small file").
// "AppRemoteHoldBench --files DIR" writes the drawings into DIR and ends, to
// look at a case by hand.
int main(int argc, char** argv)
{
    const bool filesOnly = argc > 2 && std::strcmp(argv[1], "--files") == 0;
    const int rounds = argc > 1 && !filesOnly ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string only = argc > 2 && !filesOnly ? argv[2] : "";
    const auto picked = [&](const char* what) { return only.empty() || std::strstr(what, only.c_str()); };
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (!filesOnly && (unshare(CLONE_NEWNET) != 0 || QProcess::execute("ip", {"link", "set", "lo", "up"}) != 0)) {
        std::printf("AppRemoteHoldBench: skipped, no private network namespace (%s)\n", std::strerror(errno));
        return 0;
    }
    QTemporaryDir files;
    const QString dir = filesOnly ? QString(argv[2]) : files.path();
    const QString dxf = dir + "/big.dxf", svg = dir + "/big.svg", ai = dir + "/big.ai", native = dir + "/big.qdxx",
                  mark = dir + "/mark.qdxx", target = dir + "/target.dxf", small = dir + "/small.dxf",
                  empty = dir + "/empty.dxf";
    bool ok = Save(dxf, kvttest::MakeDxf(kShapes)) && Save(svg, MakeSvg(kShapes)) && Save(ai, MakeAi(kShapes)) &&
              MakeNative(native, kShapes) && QFile::copy(native, mark) && Save(target, kvttest::MakeDxf(12)) &&
              Save(small, kvttest::MakeDxf(12)) && Save(empty, "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n");
    std::vector<QString> many;
    for (int i = 0; ok && i < 17; ++i) {
        many.push_back(dir + "/many" + QString::number(i) + ".dxf");
        ok = Save(many.back(), kvttest::MakeDxf(30000));
    }
    if (!ok) {
        std::printf("AppRemoteHoldBench: cannot write the drawings: FAILED\n");
        return 1;
    }
    if (filesOnly)
        return 0;
    const QString bin = QCoreApplication::applicationDirPath() + "/../bin";
    CAppStage stage;
    // One simulated card whose clock runs fast: a mark's job ends soon after it starts.
    if (!stage.Stage("AppRemoteHoldBench", bin, kPort,
                     {{"KvtCAD.cfg", "[FileBegin]\r\n[SYSPAR]\r\nLANGTYPE=0\r\nDevSetupDone=1\r\n[FileEnd]\r\n"},
                      {"MarkSim.cfg",
                       "[FileBegin]\r\n[MarkSim]\r\nCount=1\r\nEnable=1\r\nTimeScale=1.000000e+06\r\n[FileEnd]\r\n"}}))
        return 1;
    QProcess p;
    const bool ready = stage.StartAnswering(p, bin, kPort, kStartMs);
    if (!ready) {
        std::printf("AppRemoteHoldBench: KvtApp did not answer \"L\": FAILED\n");
        p.kill();
        p.waitForFinished(5000);
        return 1;
    }

    std::vector<tagCase> cases;
    cases.push_back(OpenCase("opens a DXF of 200,000 shapes (\"ODC\")", dir, dxf));
    cases.push_back(OpenCase("opens an SVG of 200,000 paths (\"ODC\")", dir, svg));
    cases.push_back(OpenCase("opens an Illustrator file of 200,000 paths (\"ODC\")", dir, ai));
    cases.push_back(OpenCase("opens a drawing of 200,000 shapes of its own format (\"ODC\")", dir, native));
    cases.emplace_back("puts a DXF of 200,000 shapes in a shape's place (\"SPI\" with \"FP\")", [&](CHost& host, int) {
        return !host.Ask(R"({"F":"SPI","DC":"target.dxf","P":[{"N":0,"FP":")" + dxf.toStdString() + "\"}]}").empty();
    });
    cases.emplace_back("marks a drawing of 200,000 shapes (\"ME\" until its \"MS\")", [&](CHost& host, int) {
        // Answered, then its "MS".
        return host.Ask(R"({"F":"ME","DC":"mark.qdxx","DS":["SIMCARD01"]})").find("\"S\":1") != std::string::npos &&
               !host.Next(kReplyMs).empty();
    });
    std::erase_if(cases, [&](const tagCase& c) { return !picked(c.pWhat); });
    const char* const kBehindTwo = "a 2 KB DXF while two hosts open DXFs of 200,000 shapes";
    const char* const kBehindMany = "an empty DXF while 17 hosts open DXFs of 30,000 shapes";
    std::vector<double> floor, behindTwo, behindMany;
    for (int round = 0; round < rounds; ++round) {
        for (tagCase& c : cases) {
            CHost host;
            // The edited and the marked drawings are open before their rounds.
            const bool edit = std::strstr(c.pWhat, "\"SPI\"") != nullptr, marks = std::strstr(c.pWhat, "\"ME\"");
            if (edit)
                host.Ask(Odc(target));
            if (marks)
                host.Ask(Odc(mark));
            double took = 0;
            c.held.push_back(Held([&] { c.nUnanswered += c.act(host, round) ? 0 : 1; }, took));
            c.took.push_back(took);
            if (edit)
                Close(host, {"target.dxf"});
            else if (marks)
                Close(host, {"mark.qdxx"});
            else
                host.Ask(R"({"F":"CDC"})", 120000);
        }
        double idle = 0;
        if (picked("floor"))
            floor.push_back(Held([] { QThread::msleep(2000); }, idle));
        if (!picked(kBehindTwo) && !picked(kBehindMany))
            continue;
        const QString a = dir + "/a" + QString::number(round) + ".dxf",
                      b = dir + "/b" + QString::number(round) + ".dxf",
                      s = dir + "/s" + QString::number(round) + ".dxf";
        QFile::copy(dxf, a);
        QFile::copy(dxf, b);
        QFile::copy(small, s);
        if (picked(kBehindTwo))
            behindTwo.push_back(SmallBehindBig({a, b}, s));
        std::vector<QString> mine;
        for (const QString& m : many) {
            mine.push_back(dir + "/r" + QString::number(round) + "-" + QFileInfo(m).fileName());
            QFile::copy(m, mine.back());
        }
        // The empty file answers a refusal, and opens nothing.
        const QString e = dir + "/e" + QString::number(round) + ".dxf";
        QFile::copy(empty, e);
        if (picked(kBehindMany))
            behindMany.push_back(SmallBehindBig(mine, e));
    }
    std::printf(
        "Longest \"GMS\" wait of a host polling every 50 ms while another host, from its request until %d s "
        "after its reply,\n",
        kTailMs / 1000);
    for (const tagCase& c : cases) {
        Report(c.pWhat, c.held);
        std::vector<double> took = c.took;
        std::sort(took.begin(), took.end());
        std::printf("    (the request itself: median %.0f ms)%s\n", took[took.size() / 2],
                    c.nUnanswered ? ": FAILED, a request got no reply or a refusal" : "");
    }
    if (!floor.empty())
        Report("floor: the same polling with nothing going on", floor);
    if (!behindTwo.empty() || !behindMany.empty())
        std::printf("A small file's reply while other hosts' big files are read\n");
    if (!behindTwo.empty())
        Report(kBehindTwo, behindTwo);
    if (!behindMany.empty())
        Report(kBehindMany, behindMany);
    p.kill();
    p.waitForFinished(5000);
    return 0;
}
