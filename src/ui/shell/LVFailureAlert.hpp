// LVFailureAlert: the alert a copy or conversion shows when one file fails, and the resolver that
// shows it — the desktop's answer to LVFileOperationResolver.
//
// The alert is critical, with the failure's texts, its answers as buttons in their order (the
// first is the default) and the "Apply to All" check box; closing it another way gives the
// failure's dismissed answer.
#pragma once

#include <QPointer>
#include <QWidget>

#include "operations/LVFileOperationFailure.hpp"
#include "operations/LVFileOperationResolver.hpp"

class LVFailureAlert {
  public:
    // Main thread: asks now and returns the answer.
    static LVResolveAction ask(QWidget* window, const LVFileOperationFailure& failure);
    LVFailureAlert() = delete;
};

// Asks on the main thread while the operation's worker waits.
class LVAlertResolver final : public LVFileOperationResolver {
  public:
    explicit LVAlertResolver(QWidget* window) : window_(window) {}
    LVResolveAction resolve(const LVFileOperation& operation,
                            const LVFileOperationFailure& failure) override;

  private:
    QPointer<QWidget> window_;
};
