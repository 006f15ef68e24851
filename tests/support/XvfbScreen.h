// An X server of the test's own (Xvfb) for windows shown for real: what its screen
// shows is read from the server's frame buffer file, windows are found and
// keys typed with xdotool.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <string>

namespace kvt::test {

class XvfbScreen {
public:
    ~XvfbScreen()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    // Empty when the server is up, else why not (the caller skips). The
    // screen's size as Xvfb takes it, "WIDTHxHEIGHT".
    std::string Start(const QString& size = QStringLiteral("1280x1024"))
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
            return "needs Xvfb and xdotool";
        if (!m_fb.isValid())
            return "no folder for the frame buffer";
        m_server.start("Xvfb",
                       {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", size + "x24", "-fbdir", m_fb.path()});
        if (!m_server.waitForStarted(10000))
            return "Xvfb did not start";
        QByteArray number;
        QElapsedTimer wait;
        wait.start();
        while (!number.contains('\n') && wait.elapsed() < 20000)
            if (m_server.waitForReadyRead(500))
                number += m_server.readAllStandardOutput();
        if (!number.contains('\n'))
            return "Xvfb gave no display";
        m_display = ":" + QString::fromLatin1(number.trimmed());
        return {};
    }
    // The program's environment on this screen.
    void Use(QProcessEnvironment& env) const
    {
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", m_display);
    }
    // xdotool's output lines.
    QStringList Xdotool(const QStringList& args) const
    {
        QProcess x;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        x.setProcessEnvironment(env);
        x.start("xdotool", args);
        x.waitForFinished(60000);  // a loaded machine may be slow to run it
        return QString::fromUtf8(x.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }
    // The first shown window of that name, 0 when none.
    qulonglong Window(const QString& name) const
    {
        const QStringList ids = Xdotool({"search", "--onlyvisible", "--name", name});
        return ids.isEmpty() ? 0 : ids.front().toULongLong();
    }
    // A window's title, empty when it is gone.
    QString Name(qulonglong window) const
    {
        const QStringList name = Xdotool({"getwindowname", QString::number(window)});
        return name.isEmpty() ? QString() : name.front();
    }
    // The shown windows of a process. A search that meets a window going
    // away may come back short: callers wait on a condition, not on one look.
    QList<qulonglong> WindowsOf(qint64 pid) const
    {
        QList<qulonglong> ids;
        for (const QString& id : Xdotool({"search", "--onlyvisible", "--pid", QString::number(pid)}))
            ids << id.toULongLong();
        return ids;
    }
    // The window that has the keyboard (the server's input focus), 0 when none.
    qulonglong Focused() const
    {
        const QStringList id = Xdotool({"getwindowfocus", "-f"});
        return id.isEmpty() ? 0 : id.front().toULongLong();
    }
    // Hands the keyboard to a window (the server's input focus): there is
    // no window manager to do it. Not waited for: the caller checks Focused().
    void GiveFocus(qulonglong window) const { Xdotool({"windowfocus", QString::number(window)}); }
    // A window's place on the screen (empty when it is gone). Only the four
    // keys are read: the lines also name the window and the screen.
    QRect Geometry(qulonglong window) const
    {
        int x = 0, y = 0, w = 0, h = 0;
        for (const QString& line : Xdotool({"getwindowgeometry", "--shell", QString::number(window)})) {
            const QString key = line.section('=', 0, 0);
            const int value = line.section('=', 1).toInt();
            if (key == "X")
                x = value;
            else if (key == "Y")
                y = value;
            else if (key == "WIDTH")
                w = value;
            else if (key == "HEIGHT")
                h = value;
        }
        return QRect(x, y, w, h);
    }
    // What the screen shows now (the server's frame buffer, XWD, 32 bits).
    QImage Grab() const
    {
        QFile f(m_fb.path() + "/Xvfb_screen0");
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray d = f.readAll();
        const auto word = [&](int i) {
            const auto* p = reinterpret_cast<const unsigned char*>(d.constData()) + 4 * i;
            return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        };
        if (d.size() < 100)
            return {};
        const uint32_t header = word(0), w = word(4), h = word(5), order = word(7), bpp = word(11), bpl = word(12),
                       colours = word(19);
        const qint64 start = qint64(header) + qint64(colours) * 12;
        if (bpp != 32 || start + qint64(bpl) * h > d.size())
            return {};
        QImage img(int(w), int(h), QImage::Format_RGB32);
        for (uint32_t y = 0; y < h; ++y) {
            const auto* line = reinterpret_cast<const unsigned char*>(d.constData()) + start + qint64(bpl) * y;
            for (uint32_t x = 0; x < w; ++x) {
                const unsigned char* p = line + 4 * x;
                img.setPixel(int(x), int(y), order == 0 ? qRgb(p[2], p[1], p[0]) : qRgb(p[1], p[2], p[3]));
            }
        }
        return img;
    }

private:
    QProcess m_server;
    QTemporaryDir m_fb;
    QString m_display;
};

}  // namespace kvt::test
