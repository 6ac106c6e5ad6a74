// LVDisplayProfile: the display's ICC profile from the X11 root window or from colord.
#include "ui/shell/LVDisplayProfile.hpp"

#include <xcb/xcb.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cstdlib>
#include <memory>

#include "platform/foundation/FileUtilities.hpp"

namespace {

// 16 << 20 is 16,777,216 bytes. It caps both the X11 property read and the colord file read.
constexpr std::uint32_t kLargestProfile = 16u << 20;  // bytes; larger is no display profile

// The screen's _ICC_PROFILE property of the X11 root window (the freedesktop "ICC Profiles in X"
// convention).
lvp::Data x11Profile(int screenNumber) {
    // nativeInterface gives null when not running on X11, so no X11 profile is found and colord is
    // tried next.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return {};
    // Screen 0 reads the plain name; screen 2 reads "_ICC_PROFILE_2".
    const std::string name =
        screenNumber > 0 ? "_ICC_PROFILE_" + std::to_string(screenNumber) : "_ICC_PROFILE";
    const xcb_intern_atom_cookie_t atomCookie =
        xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.data());
    // xcb replies are malloc'd, so unique_ptr frees them with std::free on every return path.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, atomCookie, nullptr), &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE) return {};
    // Always the first root window from the setup; the screen number is carried only by the
    // property name.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) return {};
    const xcb_get_property_cookie_t cookie = xcb_get_property(
        connection, 0, screen->root, atom->atom, XCB_ATOM_ANY, 0, kLargestProfile / 4);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    // Only 8-bit format is read as raw bytes; any other format means no profile.
    if (!reply || reply->format != 8) return {};
    const int length = xcb_get_property_value_length(reply.get());
    const auto* bytes = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get()));
    if (length <= 0 || !bytes) return {};
    // The bytes are copied out before the reply is freed.
    return lvp::Data(bytes, bytes + length);
}

// Reads one property through Properties.Get and unwraps the variant. An error, an empty reply, or
// the 300 ms timeout gives an invalid QVariant.
QVariant colordProperty(QDBusConnection& bus, const QString& path, const QString& interface,
                        const QString& property) {
    QDBusMessage get = QDBusMessage::createMethodCall("org.freedesktop.ColorManager", path,
                                                      "org.freedesktop.DBus.Properties", "Get");
    get << interface << property;
    // A short wait: a missing or stuck colour manager must not hold up the window.
    const QDBusMessage reply = bus.call(get, QDBus::Block, 300);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

QList<QDBusObjectPath> objectPaths(const QVariant& value) {
    // A path list can arrive still marshalled as a QDBusArgument or already demarshalled; both are
    // handled.
    if (value.canConvert<QDBusArgument>()) return qdbus_cast<QList<QDBusObjectPath>>(value);
    return value.value<QList<QDBusObjectPath>>();
}

// The profile file colord gives the first display device.
std::string colordProfilePath() {
    // colord is reached on the system bus, not the session bus.
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return {};
    QDBusMessage devices = QDBusMessage::createMethodCall(
        "org.freedesktop.ColorManager", "/org/freedesktop/ColorManager",
        "org.freedesktop.ColorManager", "GetDevicesByKind");
    devices << QString("display");
    const QDBusMessage reply = bus.call(devices, QDBus::Block, 300);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    const QList<QDBusObjectPath> found = objectPaths(reply.arguments().first());
    // Only the first display device and, below, its first profile are used.
    if (found.isEmpty()) return {};
    const QList<QDBusObjectPath> profiles = objectPaths(colordProperty(
        bus, found.first().path(), "org.freedesktop.ColorManager.Device", "Profiles"));
    if (profiles.isEmpty()) return {};
    // An invalid QVariant turns into an empty string, and the caller then skips colord.
    return colordProperty(bus, profiles.first().path(), "org.freedesktop.ColorManager.Profile",
                          "Filename")
        .toString()
        .toStdString();
}

}  // namespace

lvp::ColorSpaceRef LVDisplayProfile::fromICCData(const lvp::Data& icc) {
    // Empty data gives null without parsing, and a profile that is not RGB is rejected.
    if (icc.empty()) return nullptr;
    lvp::ColorSpaceRef space = lvp::ColorSpace::fromICCData(icc);
    return space && space->model() == lvp::ColorModel::RGB ? space : nullptr;
}

LVDisplayProfile::Found LVDisplayProfile::forWindow(const QWidget* window) {
    const QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();
    // The screen's index in Qt's list serves as the X screen number. A screen not found gives -1,
    // which is clamped to 0 for the read and gets the plain label.
    const int number = screen ? static_cast<int>(QGuiApplication::screens().indexOf(screen)) : 0;
    if (auto space = fromICCData(x11Profile(std::max(0, number)))) {
        return {space, number > 0 ? "X11 _ICC_PROFILE_" + std::to_string(number)
                                  : std::string("X11 _ICC_PROFILE")};
    }
    // colord is asked only when X11 gave no usable RGB profile; the file read is capped at
    // kLargestProfile.
    if (const std::string path = colordProfilePath(); !path.empty()) {
        if (const auto bytes = lvp::readFileContents(path, nullptr, kLargestProfile))
            if (auto space = fromICCData(*bytes)) return {space, "colord " + path};
    }
    // Without any display profile, sRGB is returned with an empty source.
    return {lvp::ColorSpace::sRGB(), {}};
}
