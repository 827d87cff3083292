#pragma once

#include "NimbraApp/Views/Design/ContentBox.h"

#include <QColor>

// The white boxes of the cleanup sheet (lists, figure cards): a continuous-corner rounded rectangle
// filled white with a border drawn inside its edge, border 1 point wide, or borderStrong 1.5 wide
// under increased contrast. The content sits inside the given padding. GUI thread only.
class OutlinedBox : public ContentBox {
    Q_OBJECT
public:
    OutlinedBox(qreal cornerRadius, int padding, QWidget* parent = nullptr);

    // The fill inside the border; white unless set.
    void setFill(const QColor& fill);

    // The border of the contrast setting.
    [[nodiscard]] static QColor borderColor(bool increaseContrast);
    [[nodiscard]] static qreal borderWidth(bool increaseContrast);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal radius_;
    QColor fill_;
};
