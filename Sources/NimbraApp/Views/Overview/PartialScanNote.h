#pragma once

#include "NimbraApp/Views/Design/CalloutBox.h"

#include <QPointer>

class CleanerStore;
class GlassPillButton;
class QLabel;

// The note that the last scan stopped before all its modules finished, with "Scan Again". Shown
// by BannerStack. GUI thread only.
class PartialScanNote : public CalloutBox {
    Q_OBJECT
public:
    // `store` outlives the note.
    explicit PartialScanNote(CleanerStore* store, QWidget* parent = nullptr);

    [[nodiscard]] QString noteText() const;
    [[nodiscard]] GlassPillButton* scanAgainButton() const { return button_; }

protected:
    bool event(QEvent* event) override;

private:
    void refresh();

    QPointer<CleanerStore> store_;
    QLabel* note_;
    GlassPillButton* button_;
};
