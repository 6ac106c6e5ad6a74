// LVFailureAlert: the alert a copy or conversion shows when one file fails, and the resolver that
// shows it — the desktop's answer to LVFileOperationResolver when the user chose to be asked
// ("FailurePolicy" 0); by default a batch skips what fails and names it in its report.
//
// The alert is critical, with the failure's texts, its answers as buttons in their order (the
// first is the default) and the "Apply to All" check box; closing it another way gives the
// failure's dismissed answer.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "operations/LVFileOperationFailure.hpp"
#include "operations/LVFileOperationResolver.hpp"

class LVFailureAlert {
  public:
    // Main thread: asks now and returns the answer.
    static LVResolveAction ask(QWidget* window, const LVFileOperationFailure& failure);
    LVFailureAlert() = delete;
};

// The resolver of the window's copies and conversions by the "FailurePolicy" setting: asking with
// the alert over `window`; skipping every failure and taken name (the report names them); or
// stopping at the first.
std::shared_ptr<LVFileOperationResolver> resolverForFailurePolicy(QWidget* window);

// Asks on the main thread while the operation's worker waits.
class LVAlertResolver final : public LVFileOperationResolver {
  public:
    explicit LVAlertResolver(QWidget* window) : window_(window) {}
    LVResolveAction resolve(const LVFileOperation& operation,
                            const LVFileOperationFailure& failure) override;

  private:
    QPointer<QWidget> window_;
};
