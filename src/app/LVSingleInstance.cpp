/*
 * Keeps one running instance per user with a local socket. listen first probes the name: an answer
 * means a live instance, silence means a leftover socket, which is removed before serving.
 * handOver is the client side; it sends one request and waits for the "ok" line. acceptConnection
 * gives each connection its own buffer and adds to it until the request ends with an empty line,
 * then replies and emits filesReceived.
 */
#include "app/LVSingleInstance.hpp"

#include <unistd.h>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {

// Caps the bytes one connection may buffer; a request that grows past it is aborted.
constexpr int kMaxRequestBytes = 16 * 1024 * 1024;  // a drop of a few hundred thousand paths

}  // namespace

LVSingleInstance::LVSingleInstance(QObject* parent) : QObject(parent) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &LVSingleInstance::acceptConnection);
}

QString LVSingleInstance::defaultServerName() {
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) runtime = QDir::tempPath();
    // The user id in the name gives each user their own socket. The temporary directory is used
    // when there is no runtime directory.
    return QDir(runtime).filePath(QStringLiteral("lumivorant-%1.socket").arg(::getuid()));
}

bool LVSingleInstance::handOver(const QString& name, const QStringList& paths, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs)) return false;
    QByteArray request = "open\n";
    for (const QString& p : paths) {
        if (p.contains('\n')) continue;  // a path with a line break cannot travel in this protocol
        request += p.toUtf8() + '\n';
    }
    // The empty line ends the request. With no paths the request is just "open\n\n", which asks
    // only for the window to be shown.
    request += '\n';
    socket.write(request);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    QByteArray reply;
    // Reads until one full line has arrived. A timeout or any reply not starting with "ok\n"
    // counts as a failed hand-over.
    while (!reply.contains('\n')) {
        if (!socket.waitForReadyRead(timeoutMs)) return false;
        reply += socket.readAll();
    }
    return reply.startsWith("ok\n");
}

bool LVSingleInstance::listen(const QString& name) {
    // Someone answering there is a running instance; a silent socket is a leftover. (Listening
    // with access options would otherwise replace a live instance's socket without a word.)
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(500)) return false;
    QLocalServer::removeServer(name);
    return server_.listen(name);
}

void LVSingleInstance::acceptConnection() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // The buffer is shared so it lives as long as the readyRead lambda, one buffer for each
        // connection.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            if (buffer->size() > kMaxRequestBytes) {
                socket->abort();
                return;
            }
            // Partial data waits in the buffer; nothing is parsed until the request ends with an
            // empty line.
            if (!buffer->endsWith("\n\n") && *buffer != "open\n\n") return;
            QList<QByteArray> lines = buffer->split('\n');
            if (lines.isEmpty() || lines.front() != "open") {
                socket->abort();
                return;
            }
            QStringList paths;
            for (qsizetype i = 1; i < lines.size(); ++i)
                if (!lines[i].isEmpty()) paths << QString::fromUtf8(lines[i]);
            // The buffer is cleared, so a second request on the same connection starts from
            // nothing.
            buffer->clear();
            socket->write("ok\n");
            socket->flush();
            emit filesReceived(paths);
        });
    }
}
