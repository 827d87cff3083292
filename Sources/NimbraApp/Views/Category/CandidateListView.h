#pragma once

#include "NimbraApp/Views/Design/AccessibilitySettings.h"

#include <QHash>
#include <QListView>
#include <QPointer>
#include <QUuid>

#include <functional>

class CandidateListModel;
class CandidateRowDelegate;
class QVariantAnimation;

// The scrolling list of a category's candidate rows. Rows are painted by CandidateRowDelegate and
// made only as they come into view; an expanded row gets its details panel as a widget under its
// summary line, and the footer row gets the warnings disclosure. Selection is the store's, not
// the view's: the view only forwards the row's requests as signals. GUI thread only.
class CandidateListView : public QListView {
    Q_OBJECT
public:
    // Makes the details panel of a candidate row; the view owns what it returns.
    using DetailFactory = std::function<QWidget*(int row)>;

    explicit CandidateListView(QWidget* parent = nullptr);

    void setCandidateModel(CandidateListModel* model);
    [[nodiscard]] CandidateListModel* candidateModel() const { return model_; }
    [[nodiscard]] CandidateRowDelegate* rowDelegate() const { return delegate_; }
    void setDetailFactory(DetailFactory factory) { detailFactory_ = std::move(factory); }
    // The widget shown below the last row (the view takes ownership); null removes it.
    void setFooterWidget(QWidget* footer);
    [[nodiscard]] QWidget* footerWidget() const { return footer_; }

    // Gives each expanded row its details panel and the footer row its widget; drops panels of
    // rows that are no longer expanded. Call after the model was reset or the expansion changed.
    void syncRowWidgets();
    // Lays every row out again: for a change that alters row heights (a note appearing).
    void relayoutRows();
    // Drops every details panel, so expanded rows get new ones (after a change of language).
    void discardDetailPanels();
    // The details panel of the row, or null when the row is collapsed.
    [[nodiscard]] QWidget* detailPanel(int row) const;
    // The panel's height for a row of the given width; 0 without a panel.
    [[nodiscard]] int detailHeight(int row, int rowWidth) const;

    // How far the row's chevron is turned, 0 (collapsed) to 1 (expanded), mid-animation included.
    [[nodiscard]] qreal chevronTurn(const QUuid& id, bool expanded) const;
    void animateChevron(const QUuid& id, bool expanded);
    [[nodiscard]] AccessibilitySettings accessibility() const;

    // The row under the pointer, or -1.
    [[nodiscard]] int hoveredRow() const { return hoveredRow_; }
    // The row that Space and Return toggle, while the list has the focus and the keyboard moved
    // it there (Tab, an arrow key); -1 otherwise. A click makes its row the current one too, but
    // shows no ring: the pointer already says where it is.
    [[nodiscard]] int keyboardRow() const;
    void setHoveredRow(int row);

    void scrollToCentre(int row);
    // Makes the row the keyboard's row without scrolling it into view: a row pressed near an edge
    // must stay under the pointer until the button is released.
    void makeCurrentInPlace(const QModelIndex& index);
    // Opens the row's context menu at a point of the viewport.
    void showRowMenu(int row, const QPoint& viewportPoint);
    // Shows the caution explanation of a row as a popup below the badge.
    void showCautionPopover(int row, const QRect& badgeInViewport);
    [[nodiscard]] QWidget* cautionPopover() const { return popover_; }

Q_SIGNALS:
    void toggleRequested(int row, bool selected);
    void revealRequested(int row);
    void expandRequested(int row);
    void copyPathRequested(int row);

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;
    bool viewportEvent(QEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeDetailPanels();
    void setKeyboardFocus(bool shown);

    CandidateListModel* model_ = nullptr;
    CandidateRowDelegate* delegate_;
    DetailFactory detailFactory_;
    // The details panel of each expanded row; a panel lives in its row's host while the row is
    // shown and with the view while it is not.
    QHash<QUuid, QPointer<QWidget>> panels_;
    QPointer<QWidget> footer_;
    QPointer<QWidget> footerHost_;
    QHash<QUuid, QVariantAnimation*> chevrons_;
    QPointer<QWidget> popover_;
    int hoveredRow_ = -1;
    bool keyboardFocus_ = false;
};
