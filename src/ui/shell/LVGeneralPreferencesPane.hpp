// LVGeneralPreferencesPane: the preferences' General pane — how photos are read and converted
// ("ShouldAutorotate", the background that replaces transparency, "AlphaColor"), what follows a
// conversion ("CompletionAction", the desktop notification "UseNotificationCenter"), the tips at
// launch ("ShowTipsOnLaunch"), and "Reset All Warnings", which turns every confirmation and
// summary that "Don't show again" switched off back on. Every change is stored at once;
// reload() shows what is stored (the settings may change elsewhere).
// Threads: main thread only.
#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace lv::ui {
class LVColorWell;
}

class LVGeneralPreferencesPane : public QWidget {
    Q_OBJECT
  public:
    explicit LVGeneralPreferencesPane(QWidget* parent = nullptr);

    void reload();

    QCheckBox* autorotateBox() const { return autorotate_; }
    lv::ui::LVColorWell* alphaColorWell() const { return alphaColor_; }
    QComboBox* completionActionPopup() const { return completion_; }
    QComboBox* failurePolicyPopup() const { return failures_; }
    QCheckBox* notificationBox() const { return notification_; }
    QCheckBox* tipsBox() const { return tips_; }
    QPushButton* resetWarningsButton() const { return resetWarnings_; }

    // The settings "Don't show again" turns off; each is true when its question is asked.
    static bool anyWarningSuppressed();
    static void resetAllWarnings();

  private:
    QCheckBox* autorotate_;
    lv::ui::LVColorWell* alphaColor_;
    QComboBox* completion_;
    QComboBox* failures_;
    QCheckBox* notification_;
    QCheckBox* tips_;
    QPushButton* resetWarnings_;
    QLabel* resetNote_;
};
