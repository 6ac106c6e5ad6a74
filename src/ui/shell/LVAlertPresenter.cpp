#include "ui/shell/LVAlertPresenter.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "ui/common/ImageFileFilters.hpp"
#include "util/Localization.hpp"

namespace {

// A file dialog whose confirm button takes files and folders alike: the folders selected (or,
// with nothing selected, the folder shown) are chosen instead of being opened. Qt's own dialog,
// since the desktop's choosers take one kind or the other.
class FilesAndFoldersDialog final : public QFileDialog {
  public:
    FilesAndFoldersDialog(QWidget* parent, const QString& caption, const QString& folder,
                          const QString& prompt)
        : QFileDialog(parent, caption, folder), prompt_(prompt) {}

    QStringList chosen() const { return chosen_; }

    void showEvent(QShowEvent* event) override {
        QFileDialog::showEvent(event);
        if (hooked_) return;
        hooked_ = true;
        // Qt retitles the button "Open" while a folder is selected and disables it with nothing
        // selected; here a folder is chosen, and nothing selected means the folder shown. Put
        // it back after each of Qt's own updates.
        auto* box = findChild<QDialogButtonBox*>();
        QPushButton* button = box ? box->button(QDialogButtonBox::Open) : nullptr;
        if (!button) return;
        auto keep = [this, button] {
            QTimer::singleShot(0, this, [this, button] {
                button->setText(prompt_);
                button->setEnabled(true);
            });
        };
        connect(this, &QFileDialog::currentChanged, this, keep);
        connect(this, &QFileDialog::directoryEntered, this, keep);
        for (auto* edit : findChildren<QLineEdit*>())
            connect(edit, &QLineEdit::textChanged, this, keep);
        keep();
    }

    void accept() override {
        QStringList files = selectedFiles();
        if (files.isEmpty()) files << directory().absolutePath();
        for (const QString& f : files)
            if (!QFileInfo::exists(f)) {
                QFileDialog::accept();  // Qt says what is missing
                return;
            }
        chosen_ = files;
        QDialog::accept();
    }

  private:
    QString prompt_;
    bool hooked_ = false;
    QStringList chosen_;
};

std::unique_ptr<LVAlertPresenter>& installed() {
    static std::unique_ptr<LVAlertPresenter> presenter;
    return presenter;
}

QMessageBox::Icon iconFor(LVAlert::Style style) {
    switch (style) {
        case LVAlert::Style::Critical:
            return QMessageBox::Critical;
        case LVAlert::Style::Informational:
            return QMessageBox::Information;
        case LVAlert::Style::Warning:
            break;
    }
    return QMessageBox::Warning;
}

// The box with its buttons in the order given; the first is the default. Buttons after the
// second sit on the left as the desktop's other buttons do.
QMessageBox* makeBox(QWidget* window, const LVAlert& alert,
                     std::vector<QAbstractButton*>& buttons) {
    auto* box = new QMessageBox(window);
    box->setIcon(iconFor(alert.style));
    box->setText(QString::fromStdString(alert.messageText));
    box->setInformativeText(QString::fromStdString(alert.informativeText));
    std::vector<std::string> titles = alert.buttons;
    if (titles.empty()) titles.push_back("OK");
    // The default button accepts; "Cancel" rejects (and answers Escape); the rest are actions in
    // the order given. Escape never picks an action: without "Cancel" it dismisses the alert.
    const QString cancel = QString::fromStdString(lv::localized("Cancel"));
    for (std::size_t i = 0; i < titles.size(); ++i) {
        QString title = QString::fromStdString(titles[i]);
        QMessageBox::ButtonRole role = i == 0            ? QMessageBox::AcceptRole
                                       : title == cancel ? QMessageBox::RejectRole
                                                         : QMessageBox::ActionRole;
        QPushButton* b = box->addButton(title, role);
        if (i == 0) box->setDefaultButton(b);
        if (role == QMessageBox::RejectRole) box->setEscapeButton(b);
        buttons.push_back(b);
    }
    if (!alert.suppressionText.empty()) {
        auto* check = new QCheckBox(QString::fromStdString(alert.suppressionText), box);
        check->setChecked(alert.suppressionState);
        box->setCheckBox(check);
    }
    return box;
}

LVAlertAnswer answerOf(QMessageBox* box, const std::vector<QAbstractButton*>& buttons) {
    LVAlertAnswer answer;
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box->clickedButton() == buttons[i]) answer.button = int(i);
    answer.suppressed = box->checkBox() && box->checkBox()->isChecked();
    return answer;
}

}  // namespace

LVAlertPresenter& LVAlertPresenter::shared() {
    if (!installed()) installed() = std::make_unique<LVQtAlertPresenter>();
    return *installed();
}

void LVAlertPresenter::setShared(std::unique_ptr<LVAlertPresenter> presenter) {
    installed() = std::move(presenter);
}

void LVQtAlertPresenter::beginSheet(QWidget* window, const LVAlert& alert,
                                    AlertCompletion completion) {
    auto buttons = std::make_shared<std::vector<QAbstractButton*>>();
    QMessageBox* box = makeBox(window, alert, *buttons);
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, buttons, completion = std::move(completion)](int) {
                         if (completion) completion(answerOf(box, *buttons));
                     });
    box->open();
}

LVAlertAnswer LVQtAlertPresenter::runModal(QWidget* window, const LVAlert& alert) {
    std::vector<QAbstractButton*> buttons;
    std::unique_ptr<QMessageBox> box(makeBox(window, alert, buttons));
    box->setWindowModality(Qt::ApplicationModal);
    box->exec();
    return answerOf(box.get(), buttons);
}

void LVQtAlertPresenter::beginOpenPanel(QWidget* window, const LVOpenPanelRequest& request,
                                        PanelCompletion completion) {
    const bool both = request.chooseFolders && request.chooseFiles;
    const QString caption = QString::fromStdString(request.message);
    const QString start = QString::fromStdString(request.startFolder.string());
    const QString prompt = QString::fromStdString(request.prompt);
    QFileDialog* dialog = both ? new FilesAndFoldersDialog(window, caption, start, prompt)
                               : new QFileDialog(window, caption, start);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    if (both) dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setLabelText(QFileDialog::Accept, QString::fromStdString(request.prompt));
    if (both) {
        dialog->setFileMode(QFileDialog::ExistingFiles);
    } else if (request.chooseFolders) {
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog->setFileMode(request.multiple ? QFileDialog::ExistingFiles
                                             : QFileDialog::ExistingFile);
    }
    if (!request.nameFilters.empty()) {
        // The title alone: the patterns of every type we read make a line wider than the screen.
        dialog->setOption(QFileDialog::HideNameFilterDetails);
        dialog->setNameFilter(lv::ui::imageNameFilter(QObject::tr("Photos"), request.nameFilters));
    }
    QObject::connect(dialog, &QFileDialog::finished, dialog,
                     [dialog, completion = std::move(completion)](int result) {
                         LVOpenPanelAnswer answer;
                         answer.confirmed = result == QDialog::Accepted;
                         answer.currentFolder = dialog->directory().absolutePath().toStdString();
                         QStringList files;
                         if (auto* mixed = dynamic_cast<FilesAndFoldersDialog*>(dialog))
                             files = mixed->chosen();
                         else if (answer.confirmed)
                             files = dialog->selectedFiles();
                         if (answer.confirmed)
                             for (const QString& f : files)
                                 answer.paths.emplace_back(f.toStdString());
                         if (completion) completion(answer);
                     });
    dialog->open();
}

void LVQtAlertPresenter::beep() {
    QApplication::beep();
}
