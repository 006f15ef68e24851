// An X server of the test's own (Xvfb) for windows shown for real: what its screen
// shows is read from the server's frame buffer file, windows are found and
// keys typed with xdotool.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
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
    // Empty when the server is up, else why not (the caller skips).
    std::string Start()
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
            return "needs Xvfb and xdotool";
        if (!m_fb.isValid())
            return "no folder for the frame buffer";
        m_server.start("Xvfb",
                       {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24", "-fbdir", m_fb.path()});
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
        x.waitForFinished(10000);
        return QString::fromUtf8(x.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }
    // The first shown window of that name, 0 when none.
    qulonglong Window(const QString& name) const
    {
        const QStringList ids = Xdotool({"search", "--onlyvisible", "--name", name});
        return ids.isEmpty() ? 0 : ids.front().toULongLong();
    }
    // The shown windows of a process.
    int WindowsOf(qint64 pid) const
    {
        return int(Xdotool({"search", "--onlyvisible", "--pid", QString::number(pid)}).size());
    }
    // A window's place on the screen (empty when it is gone).
    QRect Geometry(qulonglong window) const
    {
        int x = 0, y = 0, w = 0, h = 0;
        for (const QString& line : Xdotool({"getwindowgeometry", "--shell", QString::number(window)})) {
            const QStringList kv = line.split('=');
            if (kv.size() != 2)
                continue;
            (kv[0] == "X" ? x : kv[0] == "Y" ? y : kv[0] == "WIDTH" ? w : kv[0] == "HEIGHT" ? h : x) = kv[1].toInt();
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
