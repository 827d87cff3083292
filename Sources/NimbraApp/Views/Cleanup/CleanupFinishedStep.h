#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Cleanup/CleanupExecutionReport.h"

#include <QColor>
#include <QLocale>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class AppLocalization;
class CleanupResultListModel;
class OutcomeListView;
class PrimaryGlassButton;
class QLabel;
class SymbolView;

// The last step of the cleanup sheet: the report of a finished run, whatever the mode. A headline
// for how the run ended, the free space before and after with its change, the counts, the problem
// items first (a tool's output behind a disclosure of its own, opened by a click or Space) and the
// removed items in a group that can be opened and closed, the run's log, the
// notes about the Trash and about free space, and Done (also the Return key). It shows only the
// report it was given, so the store dropping its report later changes nothing here. GUI thread only.
class CleanupFinishedStep : public QWidget {
    Q_OBJECT
public:
    struct Headline {
        QString title;
        QString symbol;
        QColor tint;
    };
    struct Figure {
        QString title;
        QString value;
        QColor color;
        bool emphasized = false;
    };

    CleanupFinishedStep(CleanupExecutionReport report, bool movedToTrash, AppLocalization& l10n,
                        std::function<void()> onDone, QWidget* parent = nullptr);

    // True when every outcome succeeded, also when there are none.
    [[nodiscard]] static bool shouldExpandSucceededByDefault(const CleanupExecutionReport& report);
    // A log line beginning with "Cancelled", or an item a stop ended part way, tells that the run
    // was stopped.
    [[nodiscard]] static bool wasCancelled(const CleanupExecutionReport& report);
    // How the run ended; a run that ended well says what it freed and what it moved to the Trash
    // (`movedToTrash`: the run sent its items there).
    [[nodiscard]] static Headline headline(const CleanupExecutionReport& report, bool movedToTrash, AppLanguage language);
    [[nodiscard]] static std::array<Figure, 3> figures(const CleanupExecutionReport& report, AppLanguage language);
    // "+" or U+2212 and the size of the change.
    [[nodiscard]] static QString changeText(std::int64_t change, AppLanguage language);
    // "2 moved to the Trash, 1 removed, 0 skipped, 0 failed": what went to the Trash is counted
    // apart from what went for good, each named only where there is any (removed also when
    // neither).
    [[nodiscard]] static QString countsLine(const CleanupExecutionReport& report, AppLanguage language);
    [[nodiscard]] static bool showsTrashNote(const CleanupExecutionReport& report, bool movedToTrash);

    [[nodiscard]] const CleanupExecutionReport& report() const { return report_; }
    [[nodiscard]] bool movedToTrash() const { return movedToTrash_; }
    [[nodiscard]] bool showSucceeded() const;
    void setShowSucceeded(bool show);
    // The Return key: Done.
    void activateDefault();

    // For tests: the parts as shown.
    [[nodiscard]] QLabel* headlineLabel() const { return headline_; }
    [[nodiscard]] SymbolView* headlineSymbol() const { return headlineSymbol_; }
    [[nodiscard]] QList<QLabel*> figureValueLabels() const { return figureValues_; }
    [[nodiscard]] QLabel* countsLabel() const { return counts_; }
    [[nodiscard]] QWidget* trashNote() const { return trashNote_; }
    [[nodiscard]] QLabel* freeSpaceNote() const { return freeSpace_; }
    [[nodiscard]] OutcomeListView* resultList() const { return list_; }
    [[nodiscard]] CleanupResultListModel* resultModel() const { return model_; }
    [[nodiscard]] PrimaryGlassButton* doneButton() const { return done_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QWidget* buildFigures();
    QWidget* buildNotes();
    void refresh();
    void toggleGroupAt(const QModelIndex& index);

    CleanupExecutionReport report_;
    bool movedToTrash_;
    AppLocalization& l10n_;
    std::function<void()> onDone_;

    QLabel* headline_ = nullptr;
    SymbolView* headlineSymbol_ = nullptr;
    QList<QLabel*> figureTitles_;
    QList<QLabel*> figureValues_;
    QLabel* counts_ = nullptr;
    OutcomeListView* list_ = nullptr;
    CleanupResultListModel* model_ = nullptr;
    QWidget* trashNote_ = nullptr;
    QLabel* trashNoteText_ = nullptr;
    QLabel* freeSpace_ = nullptr;
    PrimaryGlassButton* done_ = nullptr;
};
