// LVProductManager: opens the project's own addresses — its download page (what the menu calls
// the store page), its web page and a support mail — with the desktop's opener (xdg-open) and mail
// composer (xdg-email).
//
// The addresses are configuration values of this project: placeholders under the reserved domain
// example.org (projectAddresses()) until the project has a home; change them there. Nothing of any
// other product is used.
// Threads: the shared manager is created on first use under a lock and is read-only; every member
// may be called from any thread.
// Errors: false with the error when the opener could not be started (e.g. xdg-utils missing);
// whether a browser or mail program then appears is up to the desktop.
#pragma once

#include <string>
#include <vector>

#include "platform/foundation/Error.hpp"

class LVProductManager {
  public:
    struct Addresses {
        std::string storePage;    // where the program is downloaded
        std::string webPage;      // the project's web page
        std::string supportMail;  // an e-mail address
    };

    static const Addresses& projectAddresses();
    static const LVProductManager& defaultManager();

    // `opener` and `mailer` are the programs run (looked up on PATH unless they are paths).
    explicit LVProductManager(Addresses addresses, std::string opener = "xdg-open",
                              std::string mailer = "xdg-email");

    const Addresses& addresses() const { return addresses_; }

    bool showInAppStore(LVError* error = nullptr) const;
    bool showWebPage(LVError* error = nullptr) const;
    // A new mail to the support address whose subject names the program and its version.
    bool contactSupport(LVError* error = nullptr) const;

    // The command each operation runs.
    std::vector<std::string> showInAppStoreCommand() const;
    std::vector<std::string> showWebPageCommand() const;
    std::vector<std::string> contactSupportCommand() const;

  private:
    Addresses addresses_;
    std::string opener_, mailer_;
};
