#pragma once

#include <QLayout>
#include <QList>

// Places its widgets left to right at their ideal sizes and starts a new line when the next one
// would not fit, so that chips never shrink or hide when their row is narrow. Lines are centred
// vertically; their height follows the width (heightForWidth). GUI thread only.
class WrappingRowLayout : public QLayout {
    Q_OBJECT
public:
    WrappingRowLayout(int spacing, int lineSpacing, QWidget* parent = nullptr);
    ~WrappingRowLayout() override;

    void addItem(QLayoutItem* item) override;
    [[nodiscard]] QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    [[nodiscard]] int count() const override { return int(items_.size()); }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return {}; }

private:
    // Lays the items out in `rect` (placing them when `apply`) and returns the height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int lineSpacing_;
};
