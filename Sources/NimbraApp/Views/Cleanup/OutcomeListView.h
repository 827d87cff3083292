#pragma once

#include <QListView>

// The scrolling list inside the sheet's white list boxes: transparent, frameless, scrolled by
// pixel, without selection, rows as tall as their delegate says at the list's width, the first
// row 8 below the top. Takes no keyboard focus unless asked to. GUI thread only.
class OutcomeListView : public QListView {
    Q_OBJECT
public:
    explicit OutcomeListView(QWidget* parent = nullptr);

    // Lays the rows out now, so that scrolling right after a change reaches the newest row.
    void scrollToEnd();
};
