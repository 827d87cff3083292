#pragma once

#include <QHash>
#include <QScrollArea>

#include <functional>
#include <vector>

// A vertical list of rows of one height in a scroll area that makes row widgets only for the rows
// on screen (and a few around them) and hands a row scrolled out of view to the next row that
// comes into view. The owner says how to make a row and how to show the row at an index in it;
// rebind() shows the current values again in every made row. GUI thread only.
class LazyRowList : public QScrollArea {
    Q_OBJECT
public:
    using Factory = std::function<QWidget*(QWidget* parent)>;
    using Binder = std::function<void(QWidget* row, int index)>;

    LazyRowList(Factory factory, Binder binder, int spacing, int padding, QWidget* parent = nullptr);

    // The number of rows; shows every made row again.
    void setCount(int count);
    [[nodiscard]] int count() const { return count_; }
    void rebind();
    // The widget showing the row at `index`, null when the row is not made (off screen).
    [[nodiscard]] QWidget* rowWidget(int index) const;
    [[nodiscard]] int rowHeight() const { return rowHeight_; }
    void ensureVisible(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void placeRows();
    [[nodiscard]] QWidget* takeSpare();

    Factory factory_;
    Binder binder_;
    int spacing_;
    int padding_;
    int rowHeight_ = 44;
    int count_ = 0;
    QWidget* content_;
    QHash<int, QWidget*> shown_;
    std::vector<QWidget*> spare_;
};
