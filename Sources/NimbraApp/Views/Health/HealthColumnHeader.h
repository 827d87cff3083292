#pragma once

#include "NimbraApp/Views/Health/HardwareHealthDetailsModel.h"

#include <QWidget>

class CapsuleLabel;
class ElidedTextLine;
class QLabel;
class QVBoxLayout;

// The head of a detail column: the tinted symbol, the title over a one-line subtitle (shortened in
// the middle when too long, with a tooltip), and the verdict badge at its natural size on the
// right. GUI thread only.
class HealthColumnHeader : public QWidget {
    Q_OBJECT
public:
    explicit HealthColumnHeader(const HardwareHealthDetailsModel::Header& header, QWidget* parent = nullptr);

    // A title over a one-line subtitle, the text block of the card's rows; `parent` owns the
    // labels, the caller places the layout.
    struct TitleBlock {
        QVBoxLayout* layout;
        QLabel* title;
        ElidedTextLine* subtitle;
    };
    [[nodiscard]] static TitleBlock titleBlock(QWidget* parent, Qt::TextElideMode subtitleElision);

    [[nodiscard]] QString titleText() const;
    [[nodiscard]] QString subtitleText() const;
    [[nodiscard]] CapsuleLabel* badge() const { return badge_; }

private:
    QLabel* title_;
    ElidedTextLine* subtitle_;
    CapsuleLabel* badge_;
};
