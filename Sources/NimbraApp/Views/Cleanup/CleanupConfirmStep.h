#pragma once

#include "NimbraApp/Views/CleanupSheetMode.h"
#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Cleanup/CleanupCandidate.h"

#include <QLocale>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class AppLocalization;
class CalloutBox;
class CleanerStore;
class CleanupConfirmSummary;
class GlassPillButton;
class PrimaryGlassButton;
class QCheckBox;
class QLabel;
class QVBoxLayout;

// The first step of the cleanup sheet: what will be removed, every warning about what cannot be
// undone, the choice between the Trash and permanent deletion where the mode allows it, an
// acknowledgement before any irreversible action, and Cancel or the confirm button. It removes
// nothing itself. The Trash-or-permanent choice is the store's permanentDelete, which the run
// reads. Everything shown is recomputed from the mode, the store and the language whenever one of
// them changes. GUI thread only.
//
// Keys: the step's default (activateDefault, which the sheet gives Return when no push button has
// the keyboard) is the confirm button only when the action is reversible and can be confirmed;
// Escape presses Cancel.
class CleanupConfirmStep : public QWidget {
    Q_OBJECT
public:
    enum class Field { cancel };

    CleanupConfirmStep(CleanupSheetMode mode, CleanerStore& store, AppLocalization& l10n,
                       std::function<void()> onCancel, std::function<void()> onConfirm, QWidget* parent = nullptr);

    // Whether the user may choose between the Trash and permanent deletion.
    [[nodiscard]] static bool supportsTrashChoice(const CleanupSheetMode& mode, const std::vector<CleanupCandidate>& items);
    [[nodiscard]] static bool isIrreversibleAction(const CleanupSheetMode& mode, const std::vector<CleanupCandidate>& items,
                                                   bool permanentDelete, bool uninstallNeedsAdmin);
    [[nodiscard]] static QString confirmButtonTitle(const CleanupSheetMode& mode,
                                                    const std::vector<CleanupCandidate>& items, bool permanentDelete,
                                                    bool uninstallNeedsAdmin, AppLanguage language);
    [[nodiscard]] static QString permanentLine(AppLanguage language);
    // Under the Trash choice of an uninstall or removal that sends something to the Trash: the space
    // is not freed yet.
    [[nodiscard]] static QString trashSpaceLine(AppLanguage language);
    [[nodiscard]] static QString trashChoiceSubtitle(const CleanupSheetMode& mode, bool permanentDelete,
                                                     bool hasCliPruneItems, AppLanguage language);
    [[nodiscard]] static std::optional<QString> cliUninstallWarning(const CleanupSheetMode& mode, AppLanguage language);
    // For an uninstall or batch with applications that their package manager removes: that it
    // cannot be undone from the Trash.
    [[nodiscard]] static std::optional<QString> packageRemovalWarning(const CleanupSheetMode& mode, AppLanguage language);
    [[nodiscard]] static std::optional<QString> containerConfirmNote(const std::vector<CleanupCandidate>& items,
                                                                     AppLanguage language);
    // The lines of the warning callout, in order; adminCount is the number of selected leftovers of
    // a single uninstall that need administrator approval.
    [[nodiscard]] static QStringList irreversibleLines(const CleanupSheetMode& mode,
                                                       const std::vector<CleanupCandidate>& items, bool permanentDelete,
                                                       int adminCount, AppLanguage language);

    [[nodiscard]] const CleanupSheetMode& mode() const { return mode_; }
    [[nodiscard]] const std::vector<CleanupCandidate>& items() const { return items_; }
    [[nodiscard]] bool isIrreversible() const { return irreversible_; }
    [[nodiscard]] bool canConfirm() const;
    [[nodiscard]] bool acknowledged() const;
    void setAcknowledged(bool acknowledged);
    [[nodiscard]] std::optional<Field> focus() const;

    // The Return key: confirms when the confirm button is the default button and enabled.
    void activateDefault();
    // The Escape key: Cancel.
    void cancel();

    // For tests and the sheet: the controls as shown.
    [[nodiscard]] GlassPillButton* cancelButton() const { return cancel_; }
    // The confirm button currently shown (the destructive one while the action is irreversible).
    [[nodiscard]] PrimaryGlassButton* confirmButton() const;
    [[nodiscard]] QCheckBox* acknowledgeBox() const { return acknowledge_; }
    [[nodiscard]] QCheckBox* permanentBox() const { return permanent_; }
    [[nodiscard]] QWidget* trashChoice() const { return trashChoice_; }
    [[nodiscard]] QString trashChoiceSubtitleText() const;
    [[nodiscard]] CalloutBox* warningCallout() const { return warning_; }
    [[nodiscard]] QStringList warningLines() const;
    [[nodiscard]] QLabel* containerNote() const { return containerNote_; }
    [[nodiscard]] CleanupConfirmSummary* summary() const { return summary_; }

private:
    void build();
    QWidget* buildWarning();
    QWidget* buildTrashChoice();
    QWidget* buildButtons();
    void connectSources();
    // Recomputes everything from the mode, the store and the language.
    void evaluate();
    void showWarningLines(const QStringList& lines);
    // supportsTrashChoice, and something the switch could send to the Trash (a package uninstall
    // offers it only with a file of the user's ticked).
    [[nodiscard]] bool offersTrashChoice(const std::vector<CleanupCandidate>& items) const;

    CleanupSheetMode mode_;
    CleanerStore& store_;
    AppLocalization& l10n_;
    std::function<void()> onCancel_;
    std::function<void()> onConfirm_;

    std::vector<CleanupCandidate> items_;
    bool irreversible_ = false;
    bool evaluated_ = false;
    bool lastPermanent_ = false;

    CleanupConfirmSummary* summary_ = nullptr;
    CalloutBox* warning_ = nullptr;
    QVBoxLayout* warningLines_ = nullptr;
    QCheckBox* acknowledge_ = nullptr;
    QLabel* containerNote_ = nullptr;
    QWidget* trashChoice_ = nullptr;
    QCheckBox* permanent_ = nullptr;
    QLabel* trashSubtitle_ = nullptr;
    GlassPillButton* cancel_ = nullptr;
    PrimaryGlassButton* confirm_ = nullptr;
    PrimaryGlassButton* destructiveConfirm_ = nullptr;
};
