// What the program benchmarks share: a program folder staged in a temporary
// folder (the program, its language file and a configuration), its process
// environment, and "L" asked on the remote server's loopback port.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <string>
#include <utility>
#include <vector>

class CAppStage {
public:
    // Stages KvtApp from bin with the remote server on loopback port and
    // the configuration files given (name, body); false with a message on
    // stdout when something is missing.
    bool Stage(const char* bench, const QString& bin, int port,
               const std::vector<std::pair<const char*, QByteArray>>& config = {});
    QString Program() const { return m_prog + "/KvtApp"; }
    QString RunDir() const { return m_prog + "/run"; }
    // Offscreen, the program's own runtime and configuration folders.
    QProcessEnvironment Environment(const QString& bin) const;
    // Starts the staged program as p (its output dropped, what an earlier
    // one left in the runtime folder removed); true once it answers "L" on
    // port within ms.
    bool StartAnswering(QProcess& p, const QString& bin, int port, int ms) const;

private:
    QTemporaryDir m_dir;
    QString m_prog;
};

// Connected to the loopback port, or -1 while nobody listens there.
int TryConnect(int port);
// Sends request on fd; its whole reply (up to "}#") when it comes within
// ms, else empty.
std::string AskText(int fd, const std::string& request, int ms);
// Sends "L" on fd; true when the whole reply comes within ms.
bool AskL(int fd, int ms);
// Removes what a killed program left in its runtime folder.
void ClearRunDir(const QString& runDir);
