// The floor of the start-up benchmark: a bare Qt main window that, once
// shown, answers each request frame on a TCP port from its message loop (as
// KvtApp's remote server answers "L").
#include <QApplication>
#include <QHostAddress>
#include <QMainWindow>
#include <QTcpServer>
#include <QTcpSocket>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QMainWindow window;
    window.resize(1024, 768);
    window.showMaximized();
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, quint16(QByteArray(argv[1]).toUShort())))
        return 1;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = server.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
            if (s->readAll().contains('#')) {
                s->write(R"({"F":"L","MSG":"Logged in","S":1}#)");
                s->flush();
            }
        });
    });
    return app.exec();
}
