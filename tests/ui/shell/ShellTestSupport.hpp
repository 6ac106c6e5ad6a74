// Shared by the shell's tests: one QApplication (offscreen) with the engine's main queue driven
// by it, settings and caches in a private folder, photos made by ImageMagick, and an alert
// presenter that answers from a script and records what it was asked.
#pragma once

#include <QApplication>
#include <QTest>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ui/shell/LVAlertPresenter.hpp"
#include "ui/shell/LVMainWindowController.hpp"

class LVPhotoListViewController;

namespace lvtest {

// The application and the private environment; call first in every test.
QApplication& app();
// A fresh empty folder for this test.
std::filesystem::path freshFolder(const std::string& name);
// A JPEG of `width`×`height` made by ImageMagick; `seed` varies the picture (and the size).
void makePhoto(const std::filesystem::path& path, int width = 64, int height = 48, int seed = 0);
// Runs the event loop until `done` or `ms` pass; returns done().
bool waitFor(const std::function<bool()>& done, int ms = 10000);
// Empties the shared photo list and puts the settings the tests touch back to their defaults.
void resetSharedState();
// Sets "FailurePolicy" to ask: the copies and conversions of the test ask about every failure
// and taken name, as the alerts of its script answer.
void askOnFailure();

class ScriptedPresenter final : public LVAlertPresenter {
  public:
    std::deque<LVAlertAnswer> alertAnswers;      // taken in order; none left: button -1
    std::deque<LVOpenPanelAnswer> panelAnswers;  // none left: cancelled
    std::vector<LVAlert> alerts;                 // every alert asked, in order
    std::vector<LVOpenPanelRequest> panels;
    int beeps = 0;

    void beginSheet(QWidget* window, const LVAlert& alert, AlertCompletion completion) override;
    LVAlertAnswer runModal(QWidget* window, const LVAlert& alert) override;
    void beginOpenPanel(QWidget* window, const LVOpenPanelRequest& request,
                        PanelCompletion completion) override;
    void beep() override { ++beeps; }

  private:
    LVAlertAnswer next();
};

// A window showing `count` photos of a fresh folder (p0.jpg, p1.jpg, …).
struct ListFixture {
    LVMainWindowController window;
    LVPhotoListViewController* list = nullptr;
    std::filesystem::path folder;

    explicit ListFixture(const std::string& name, int count = 3);
};

// Installs a fresh scripted presenter for the test and returns it (owned by the shared slot).
ScriptedPresenter& script();

}  // namespace lvtest
