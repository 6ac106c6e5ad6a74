#include "ui/shell/LVFailureAlert.hpp"

#include <vector>

#include "ui/shell/LVAlertPresenter.hpp"
#include "util/Localization.hpp"

LVFailureAnswer LVFailureAlert::ask(QWidget* window, LVFailureKind kind, const std::string& message,
                                    const std::string& informative, bool applyToAll) {
    using A = LVFailureAction;
    std::vector<std::pair<std::string, A>> buttons;
    A otherwise = A::Undecided;
    switch (kind) {
        case LVFailureKind::AlreadyExists:
            buttons = {{"Skip", A::Skip},
                       {"Keep Both Files", A::KeepBoth},
                       {"Replace", A::Replace},
                       {"Stop", A::Stop}};
            otherwise = A::Stop;
            break;
        case LVFailureKind::Conversion:
            buttons = {{"Skip", A::Skip}, {"Stop", A::Stop}};
            break;
        case LVFailureKind::Unhandled:
            buttons = {{"Skip", A::Skip}, {"Stop", A::Stop}, {"Try Again", A::TryAgain}};
            break;
    }
    LVAlert alert;
    alert.style = LVAlert::Style::Critical;
    alert.messageText = message;
    alert.informativeText = informative;
    for (const auto& b : buttons) alert.buttons.push_back(lv::localized(b.first));
    alert.suppressionText = lv::localized("Apply to All");
    alert.suppressionState = applyToAll;
    LVAlertAnswer answer = LVAlertPresenter::shared().runModal(window, alert);
    LVFailureAnswer result;
    result.applyToAll = answer.suppressed;
    result.action = answer.button >= 0 && answer.button < int(buttons.size())
                        ? buttons[std::size_t(answer.button)].second
                        : otherwise;
    return result;
}
