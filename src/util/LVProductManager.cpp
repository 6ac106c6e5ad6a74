// The project's addresses, opened through the freedesktop opener and mail composer.
#include "util/LVProductManager.hpp"

#include "platform/foundation/ProcessLauncher.hpp"
#include "util/Localization.hpp"

const LVProductManager::Addresses& LVProductManager::projectAddresses() {
    // Placeholders of our own (example.org is reserved for examples) until the project has a home.
    static const Addresses addresses{"https://lumivorant.example.org/download",
                                     "https://lumivorant.example.org/",
                                     "support@lumivorant.example.org"};
    return addresses;
}

const LVProductManager& LVProductManager::defaultManager() {
    static const LVProductManager manager(projectAddresses());
    return manager;
}

LVProductManager::LVProductManager(Addresses addresses, std::string opener, std::string mailer)
    : addresses_(std::move(addresses)), opener_(std::move(opener)), mailer_(std::move(mailer)) {}

std::vector<std::string> LVProductManager::showInAppStoreCommand() const {
    return {opener_, addresses_.storePage};
}
std::vector<std::string> LVProductManager::showWebPageCommand() const {
    return {opener_, addresses_.webPage};
}
std::vector<std::string> LVProductManager::contactSupportCommand() const {
    return {mailer_, "--subject",
            lv::formatText(lv::localized("Lumivorant %@ support"), {LV_VERSION_STRING}),
            addresses_.supportMail};
}

bool LVProductManager::showInAppStore(LVError* error) const {
    return lvp::launchDetached(showInAppStoreCommand(), error);
}
bool LVProductManager::showWebPage(LVError* error) const {
    return lvp::launchDetached(showWebPageCommand(), error);
}
bool LVProductManager::contactSupport(LVError* error) const {
    return lvp::launchDetached(contactSupportCommand(), error);
}
