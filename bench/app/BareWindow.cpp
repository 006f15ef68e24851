// The floor of the start-up benchmark: a bare Qt main window that, once
// shown, answers on a local socket from its message loop (as KvtApp answers
// a hand-over).
#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QMainWindow window;
    window.resize(1024, 768);
    window.showMaximized();
    QLocalServer server;
    QLocalServer::removeServer(QString::fromLocal8Bit(argv[1]));
    if (!server.listen(QString::fromLocal8Bit(argv[1])))
        return 1;
    QObject::connect(&server, &QLocalServer::newConnection, [&] {
        QLocalSocket* s = server.nextPendingConnection();
        QObject::connect(s, &QLocalSocket::readyRead, s, [s] {
            s->readAll();
            s->write("1");
            s->flush();
        });
    });
    return app.exec();
}
