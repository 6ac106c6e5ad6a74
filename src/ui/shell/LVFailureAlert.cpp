/*
 * Turns a file operation's failure into an alert, and the user's answer back into a resolve
 * action. It also picks the resolver for the stored failure policy. LVAlertResolver is called from
 * the operation's worker and blocks it while the main thread runs the modal alert.
 */
#include "ui/shell/LVFailureAlert.hpp"

#include "operations/LVDefaults.hpp"
#include "operations/LVPolicyResolver.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "ui/shell/LVAlertPresenter.hpp"
#include "util/Localization.hpp"

LVResolveAction LVFailureAlert::ask(QWidget* window, const LVFileOperationFailure& failure) {
    LVAlert alert;
    alert.style = LVAlert::Style::Critical;
    alert.messageText = failure.messageText;
    alert.informativeText = failure.informativeText;
    for (const LVResolveChoice& choice : failure.choices) alert.buttons.push_back(choice.title);
    alert.suppressionText = lv::localized("Apply to All");
    alert.suppressionState = failure.applyToAll;
    LVAlertAnswer answer = LVAlertPresenter::shared().runModal(window, alert);
    LVResolveAction action;
    action.applyToAll = answer.suppressed;
    // A button index outside the choices, such as -1, gives the failure's dismissed answer. With
    // three choices, index 1 gives the second choice's action.
    action.actionType = answer.button >= 0 && answer.button < int(failure.choices.size())
                            ? failure.choices[std::size_t(answer.button)].action
                            : failure.dismissedAnswer;
    return action;
}

LVResolveAction LVAlertResolver::resolve(const LVFileOperation&,
                                         const LVFileOperationFailure& failure) {
    LVResolveAction action;
    // The action holds the dismissed answer before the main thread replaces it with the alert's
    // result.
    action.actionType = failure.dismissedAnswer;
    // window_ is a QPointer, so data() is null once the window has been destroyed.
    lvp::MainQueue::sync([&] { action = LVFailureAlert::ask(window_.data(), failure); });
    return action;
}

std::shared_ptr<LVFileOperationResolver> resolverForFailurePolicy(QWidget* window) {
    // The stored integer is cast to the enum. A value matching no case leaves the switch and gets
    // the skip-and-report resolver, like SkipAndReport.
    switch (static_cast<LVFailurePolicy>(LVDefaults().failurePolicy())) {
        case LVFailurePolicy::Ask:
            return std::make_shared<LVAlertResolver>(window);
        case LVFailurePolicy::Stop:
            return std::make_shared<LVPolicyResolver>(LVConflictPolicy::Stop,
                                                      LVFailurePolicy::Stop);
        case LVFailurePolicy::SkipAndReport:
            break;
    }
    return std::make_shared<LVPolicyResolver>(LVConflictPolicy::Skip,
                                              LVFailurePolicy::SkipAndReport);
}
