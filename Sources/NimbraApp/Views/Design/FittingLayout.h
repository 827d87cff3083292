#pragma once

#include <QLayout>
#include <QList>

#include <vector>

// Lays its widgets out in the first of two arrangements that fits the width: the wide one when
// every widget at its ideal width, the spacings and the gaps' minimums fit, otherwise the narrow
// one. An arrangement is a column of rows; a row places widgets (by the order they were added)
// and flexible gaps left to right, centred vertically. Leftover width goes to the widgets whose
// horizontal policy expands, else to the gaps; when a row is short of width, widgets that may
// shrink give up width down to their minimum. Heights follow heightForWidth, so wrapping labels
// grow. GUI thread only.
class FittingLayout : public QLayout {
    Q_OBJECT
public:
    struct Entry {
        int widget = -1; // index in the order of addWidget, or -1 for a gap
        int gap = 0;     // the least width of a gap
        static Entry item(int index) { return {index, 0}; }
        static Entry flexible(int minimum) { return {-1, minimum}; }
    };
    using Row = std::vector<Entry>;
    struct Arrangement {
        std::vector<Row> rows;
        int spacing = 0;    // between entries of a row
        int rowSpacing = 0; // between rows
    };

    FittingLayout(Arrangement wide, Arrangement narrow, QWidget* parent = nullptr);
    ~FittingLayout() override;

    // True when the given width (inside the margins) holds the wide arrangement.
    [[nodiscard]] bool fitsWide(int width) const;
    [[nodiscard]] bool isWide() const { return wide_; }

    void addItem(QLayoutItem* item) override;
    [[nodiscard]] QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    [[nodiscard]] int count() const override { return int(items_.size()); }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    struct Placed {
        int widget;
        int x;
        int width;
    };
    [[nodiscard]] std::vector<Placed> placeRow(const Row& row, int spacing, int width) const;
    [[nodiscard]] int rowHeight(const std::vector<Placed>& placed) const;
    [[nodiscard]] int idealRowWidth(const Row& row, int spacing) const;
    [[nodiscard]] int arrange(const Arrangement& arrangement, const QRect& area, bool apply) const;
    [[nodiscard]] const Arrangement& chosen(int width) const;
    [[nodiscard]] bool isVisible(int widget) const;

    Arrangement wideArrangement_;
    Arrangement narrowArrangement_;
    QList<QLayoutItem*> items_;
    bool wide_ = true;
};
