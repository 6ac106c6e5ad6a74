// LVAlertPresenter: the one way the shell asks the user something — alerts, sheets and the
// file and folder panels. The application installs the Qt presenter; tests install one that
// answers from a script, so every flow that asks runs without a person at the keyboard.
//
// Threads: main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

struct LVAlert {
    enum class Style { Warning, Critical, Informational };
    Style style = Style::Warning;
    std::string messageText;
    std::string informativeText;
    std::vector<std::string> buttons;  // first is the default button
    std::string suppressionText;       // "" for no check box
    bool suppressionState = false;
};

struct LVAlertAnswer {
    int button = -1;  // index into LVAlert::buttons; -1 when the alert was closed otherwise
    bool suppressed = false;
};

struct LVOpenPanelRequest {
    std::string message;
    std::string prompt;  // the confirm button's title
    std::filesystem::path startFolder;
    bool chooseFolders = true;
    bool chooseFiles = false;
    bool multiple = false;
    std::vector<std::string> nameFilters;  // "*.jpg" …; empty: any
};

struct LVOpenPanelAnswer {
    std::vector<std::filesystem::path> paths;  // empty when cancelled
    std::filesystem::path currentFolder;       // the folder the panel ended in
    bool confirmed = false;
};

class LVAlertPresenter {
  public:
    using AlertCompletion = std::function<void(const LVAlertAnswer&)>;
    using PanelCompletion = std::function<void(const LVOpenPanelAnswer&)>;

    virtual ~LVAlertPresenter() = default;

    // A sheet on `window`; `completion` runs on the main thread when it is answered.
    virtual void beginSheet(QWidget* window, const LVAlert& alert, AlertCompletion completion) = 0;
    // An application-modal alert; returns once it is answered.
    virtual LVAlertAnswer runModal(QWidget* window, const LVAlert& alert) = 0;
    virtual void beginOpenPanel(QWidget* window, const LVOpenPanelRequest& request,
                                PanelCompletion completion) = 0;
    // A short sound for a refused request.
    virtual void beep() = 0;

    // The presenter in use (the Qt one unless another was installed).
    static LVAlertPresenter& shared();
    // Installs `presenter` (null: the Qt one again).
    static void setShared(std::unique_ptr<LVAlertPresenter> presenter);
};

// Presents through QMessageBox and QFileDialog, window-modal on the main window.
class LVQtAlertPresenter final : public LVAlertPresenter {
  public:
    void beginSheet(QWidget* window, const LVAlert& alert, AlertCompletion completion) override;
    LVAlertAnswer runModal(QWidget* window, const LVAlert& alert) override;
    void beginOpenPanel(QWidget* window, const LVOpenPanelRequest& request,
                        PanelCompletion completion) override;
    void beep() override;
};
