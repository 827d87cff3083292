#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

// One registered item as a desktop's tray host shows it: its properties are read when it appears,
// and read again on each signal that says one changed (icon, tooltip, title, status, menu), as a
// tray does to keep its panel current; its menu's layout is read when the item appears and again
// whenever the item says the layout changed. Every read is asynchronous. Counts what was read, so
// that a run can say how busy the host kept the item. Main thread only.
class TrayHostItem : public QObject {
    Q_OBJECT
public:
    struct Counts {
        int iconReads = 0;
        int tooltipReads = 0;
        int otherReads = 0;
        int layoutReads = 0;
        // Icon pictures received, and those whose size does not match their data.
        int pictures = 0;
        int malformedPictures = 0;
        // Calls answered with an error.
        int errors = 0;
        qint64 pictureBytes = 0;
    };

    // `item` is "service/object/path" or a bare service (its object is then /StatusNotifierItem).
    TrayHostItem(QDBusConnection bus, const QString& item, QObject* parent = nullptr);

    [[nodiscard]] const QString& name() const { return item_; }
    [[nodiscard]] const Counts& counts() const { return counts_; }
    [[nodiscard]] const QString& tooltip() const { return tooltip_; }
    // The largest side of the icon last received; 0 before the first.
    [[nodiscard]] int iconSide() const { return iconSide_; }

Q_SIGNALS:
    // The first icon arrived: the item is on the panel.
    void shown();

private Q_SLOTS:
    void iconChanged();
    void toolTipChanged();
    void titleChanged();
    void statusChanged();
    void menuChanged();
    void menuLayoutChanged();

private:
    void readAll();
    void readProperty(const QString& property, std::function<void(const QVariant&)> use);
    void useProperties(const QVariantMap& properties);
    void useIcon(const QVariant& value);
    void useToolTip(const QVariant& value);
    void useMenu(const QVariant& value);
    void readLayout();
    void call(const QDBusMessage& message, std::function<void(const QDBusMessage&)> use);
    void watch(const QString& signal, const char* slot);

    QDBusConnection bus_;
    QString item_;
    QString service_;
    QString path_;
    QString menuPath_;
    QString tooltip_;
    int iconSide_ = 0;
    Counts counts_;
};
