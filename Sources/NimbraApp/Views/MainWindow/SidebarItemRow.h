#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QAbstractButton>
#include <QString>

#include <cstdint>
#include <optional>

class QPainter;

// One row of the sidebar: icon, title and a trailing readout inside a rounded highlight when the
// row is selected or hovered. The sidebar computes every value; the row lays them out, tracks
// hover and reports clicks (clicked()). GUI thread only.
//
// By default the row draws its own selected pill. Inside the sidebar one shared pill glides from
// row to row instead; the sidebar then turns the row's own pill off (setDrawsOwnSelection).
class SidebarItemRow : public QAbstractButton {
    Q_OBJECT
public:
    struct Content {
        QString title;
        QString symbol; // a SymbolCatalog name
        bool isSelected = false;
        std::optional<std::int64_t> bytes; // reclaimable size to show
        int selectedCount = 0;             // selected items behind the row
        std::int64_t selectedBytes = 0;    // their size
        QString selectedSizeText;          // shown in place of that size when set ("Counting…")
        bool showActiveDot = false;
        QString helpText;          // tooltip
        QString accessibilityText; // accessible name
        QString accessibilityID;   // object name
        AppLanguage language;      // of the size's words ("bytes") and digits
        friend bool operator==(const Content&, const Content&) = default;
    };

    enum class ReadoutKind { none, activeDot, selectionBadge, bytes };
    struct Readout {
        ReadoutKind kind = ReadoutKind::none;
        QString text; // the size, on the badge or plain; empty for the dot and for none
        friend bool operator==(const Readout&, const Readout&) = default;
    };

    enum class Highlight { none, selectedPill, hoverFill };

    explicit SidebarItemRow(Content content, QWidget* parent = nullptr);

    [[nodiscard]] const Content& content() const { return content_; }
    void setContent(Content content);
    [[nodiscard]] bool isHovered() const { return hovered_; }
    void setDrawsOwnSelection(bool draws);

    // The first readout that applies: the dot of a selected row that shows one, the selected size
    // on the selection badge, the reclaimable size, or nothing. Every figure is a size, so the
    // column reads the same on every row; the badge says that part of it is selected.
    [[nodiscard]] static Readout trailingReadout(const Content& content);
    // Selected wins over hovered.
    [[nodiscard]] static Highlight highlight(bool isSelected, bool isHovered);
    [[nodiscard]] Highlight highlight() const { return highlight(content_.isSelected, hovered_); }

    // The white selected pill with its hairline border, drawn inside `rect` (shadow not included).
    static void paintSelectedPill(QPainter& painter, const QRectF& rect, bool increaseContrast);

    static constexpr int rowHeight = 34;
    static constexpr qreal cornerRadius = 12;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    // The width a row needs to show the title whole while it is selected, beside the widest size
    // its readout may show (a three-digit figure on the selection badge).
    [[nodiscard]] static int widthShowingWhole(const QString& title, AppLanguage language);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void nextCheckState() override {}
    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void applyAccessibility();
    void paintReadout(QPainter& painter, const QRectF& area, const Readout& readout) const;
    [[nodiscard]] static QSizeF readoutSize(const Readout& readout);

    Content content_;
    bool hovered_ = false;
    bool drawsOwnSelection_ = true;
};
