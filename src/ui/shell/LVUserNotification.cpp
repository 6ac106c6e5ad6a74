/*
 * Sends one Notify call to the freedesktop notification service on the session bus. The result
 * says only whether the message could be sent: no reply is awaited, so a missing server shows
 * nothing and fails nothing.
 */
#include "ui/shell/LVUserNotification.hpp"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace lv::ui {

bool deliverUserNotification(const std::string& title, const std::string& subtitle) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("sound-name"), QStringLiteral("complete"));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("lumivorant"));
    // Notify's arguments in order: application name, replaces-id 0 for a new notification, icon,
    // summary, body, no actions, hints, and timeout -1 for the server's default.
    call << QCoreApplication::applicationName() << uint(0) << QStringLiteral("lumivorant")
         << QString::fromStdString(title) << QString::fromStdString(subtitle) << QStringList()
         << hints << int(-1);
    // Not waited for: a missing server must not hold up the report.
    return bus.send(call);
}

}  // namespace lv::ui
