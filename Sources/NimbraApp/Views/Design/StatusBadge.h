#pragma once

#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraCore/Models/Cleanup/SafetyLevel.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>

class QPainter;

// A small capsule that marks one item as safe, caution, irreversible, locked or administrator-only,
// with an explanatory tooltip in the interface language. The caution badge is also a plain button:
// pressing it opens its explanation popup (from the environment's makeCautionPopover, built with
// the untranslated detail), and pressing it again or clicking elsewhere closes it. Other kinds do
// not react to clicks. The badge keeps its ideal size. GUI thread only.
class StatusBadge : public QWidget {
    Q_OBJECT
public:
    enum class Kind { safe, caution, irreversible, locked, admin };

    StatusBadge(Kind kind, std::optional<QString> detail = std::nullopt, bool isPermanent = false, QWidget* parent = nullptr);
    // `caution` gives the caution kind, `safe` the safe kind; detail and permanence are kept.
    StatusBadge(SafetyLevel safety, std::optional<QString> detail = std::nullopt, bool isPermanent = false,
                QWidget* parent = nullptr);

    [[nodiscard]] Kind kind() const { return kind_; }
    [[nodiscard]] const std::optional<QString>& detail() const { return detail_; }
    [[nodiscard]] bool isPermanent() const { return permanent_; }
    [[nodiscard]] bool showCautionPopover() const { return showCautionPopover_; }
    // The open popup, or null.
    [[nodiscard]] QWidget* cautionPopover() const { return popover_; }

    // What pressing the badge does: toggles the caution popup; nothing for other kinds.
    void activate();

    [[nodiscard]] static QString title(Kind kind, AppLanguage language);
    [[nodiscard]] static QString symbol(Kind kind);
    // The help text for the kind in the context's language; only the caution tooltip uses the
    // detail (translated first) and the permanence.
    [[nodiscard]] static QString tooltip(Kind kind, const std::optional<QString>& detail, bool isPermanent,
                                         const DesignContext& context);
    // The standard caution wording, sentences joined by blanks: the trimmed detail (nothing when
    // empty), the review sentence, and the removal sentence; the review sentence and the one that
    // the item goes to the Trash are left out when the detail already says so.
    [[nodiscard]] static QString standardCautionTooltip(const std::optional<QString>& detail, bool isPermanent,
                                                        AppLanguage language);

    // The badge's ideal size and its drawing, for lists that paint badges without a widget.
    [[nodiscard]] static QSize idealSize(Kind kind, AppLanguage language);
    static void paint(QPainter& painter, const QRectF& bounds, Kind kind, AppLanguage language);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshTexts();
    void openPopover();
    void closePopover();

    Kind kind_;
    std::optional<QString> detail_;
    bool permanent_;
    bool showCautionPopover_ = false;
    QPointer<QWidget> popover_;
};
