#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Fades a card in the first time it is shown, `index` × 0.055 s after the screen's first card,
// along AppMotion::fluid. With reduce motion the card is fully opaque at once. A card that has
// appeared never fades again, however often it is hidden and shown. The fade is carried by the
// card's SurfaceEffect when it has one, else by an opacity effect set on it. Owned by the card.
class StaggeredAppearModifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
public:
    static StaggeredAppearModifier* apply(QWidget* content, int index);

    [[nodiscard]] int index() const { return index_; }
    [[nodiscard]] bool appeared() const { return appeared_; }
    [[nodiscard]] qreal opacity() const { return opacity_; }
    void setOpacity(qreal opacity);

    static constexpr double stepSeconds = 0.055;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    StaggeredAppearModifier(QWidget* content, int index);
    void appear();
    [[nodiscard]] bool reduceMotion() const;

    QPointer<QWidget> content_;
    int index_;
    bool appeared_ = false;
    qreal opacity_ = 0;
};
