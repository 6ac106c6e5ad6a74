// LVSingleInstance: one running window per user session. The first launch listens on a local
// socket in $XDG_RUNTIME_DIR; a later launch hands its files to it and exits.
//
// Protocol: the client sends "open" and one absolute path per line, then an empty line; the
// server answers "ok" once it has taken them. A socket left behind by a crashed instance is
// removed when nobody answers on it.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QStringList>

class LVSingleInstance : public QObject {
    Q_OBJECT
  public:
    explicit LVSingleInstance(QObject* parent = nullptr);

    // The socket's path for this user.
    static QString defaultServerName();
    // Hands `paths` to the instance listening on `name`; true once it confirmed them.
    static bool handOver(const QString& name, const QStringList& paths, int timeoutMs = 2000);

    // Starts listening (removing a stale socket first); false when the name is taken or unusable.
    bool listen(const QString& name);
    QString serverName() const { return server_.fullServerName(); }

  signals:
    // Files handed over by another launch (may be empty: it only asked to be shown).
    void filesReceived(const QStringList& paths);

  private:
    void acceptConnection();
    QLocalServer server_;
};
