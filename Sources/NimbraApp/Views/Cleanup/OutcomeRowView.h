#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Cleanup/CleanupItemOutcome.h"

#include <QColor>
#include <QLocale>
#include <QStringList>
#include <QStyledItemDelegate>

// One processed item of a cleanup run, as a row of an outcome list: the status symbol, the name on
// one line (shortened in the middle), below it where the item was (each of its places on a line of
// its own, the home folder as "~"), the engine's message in the interface language (a message the
// translation tables do not know stays as the engine wrote it) and the bytes reclaimed, on a white rounded card. Rows are drawn, not built as widgets, so a list of
// thousands of outcomes costs only the rows in view. The model gives the outcome under
// outcomeRole; rows follow one another with a gap of 6 inside a list inset by 8 on the sides. An
// outcome that carries a tool's output offers it behind a disclosure line when the model says so
// under disclosureRole (the output, when open, in a fixed-pitch box below). GUI thread only.
class OutcomeRowView : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int outcomeRole = Qt::UserRole + 1;
    // A Disclosure as int; absent means none.
    static constexpr int disclosureRole = Qt::UserRole + 3;
    enum class Disclosure { none, closed, open };
    static constexpr int rowGap = 6;
    static constexpr int sideInset = 8;

    explicit OutcomeRowView(QObject* parent = nullptr);

    [[nodiscard]] static QString symbol(OutcomeStatus status);
    [[nodiscard]] static QColor symbolColor(OutcomeStatus status);
    // Where the item was: its path and those of the entries removed with it, the home folder as
    // "~"; none for an item without a path (a tool's command).
    [[nodiscard]] static QStringList places(const CleanupItemOutcome& outcome);
    // The name, the status's raw value, the bytes and the places, joined by ", ", in every language.
    [[nodiscard]] static QString accessibilityLabel(const CleanupItemOutcome& outcome, AppLanguage language);

    // "Show the tool's output" or "Hide the tool's output"; empty for none.
    [[nodiscard]] static QString disclosureText(Disclosure disclosure, AppLanguage language);

    // The card's height at the given card width, and its drawing.
    [[nodiscard]] static int cardHeight(const CleanupItemOutcome& outcome, int width, AppLanguage language,
                                        Disclosure disclosure = Disclosure::none);
    static void paintCard(QPainter& painter, const QRect& rect, const CleanupItemOutcome& outcome, bool increaseContrast,
                          AppLanguage language, Disclosure disclosure = Disclosure::none);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    // The card's place in a row of the list (the row's rectangle without the side insets and the gap).
    [[nodiscard]] static QRect cardRect(const QRect& rowRect);
    // Rows take the list's whole visible width.
    [[nodiscard]] static int rowWidth(const QStyleOptionViewItem& option);
    [[nodiscard]] bool increaseContrast(const QStyleOptionViewItem& option) const;
    [[nodiscard]] static AppLanguage language(const QStyleOptionViewItem& option);
    [[nodiscard]] static Disclosure disclosure(const QModelIndex& index);
};

Q_DECLARE_METATYPE(CleanupItemOutcome)
