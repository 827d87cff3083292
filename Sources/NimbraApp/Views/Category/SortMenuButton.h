#pragma once

#include "NimbraApp/Views/Category/CategoryToolbarModel.h"

#include <QAbstractButton>

#include <array>

class QMenu;

// The sort menu of a category's toolbar: a white capsule with the sort icon and the current
// order's short title, opening a menu of every order with a check mark on the current one. It is
// as wide as the longest of those titles, so choosing an order never moves it. GUI thread only.
class SortMenuButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SortMenuButton(QWidget* parent = nullptr);

    void setModel(const CategoryToolbarModel& model);
    [[nodiscard]] QMenu* menu() const { return menu_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void orderChosen(CandidateSort order);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildMenu(const CategoryToolbarModel& model);
    [[nodiscard]] int contentWidth(const QString& title) const;

    QMenu* menu_;
    std::array<QString, 4> titles_;
};
