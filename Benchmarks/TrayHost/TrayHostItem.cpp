/*
 * Turns one tray item's D-Bus properties into counts and the little state a summary prints. The
 * constructor subscribes to the item's change signals, then asks for all its properties at once;
 * later each signal asks for the one property it concerns. Every request goes through call(),
 * whose reply handler counts the read and, where the value matters, passes it to a use function. A
 * menu path found that way starts a second round of subscriptions and layout reads.
 */
#include "TrayHost/TrayHostItem.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QStringList>

#include <algorithm>

namespace {

const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");


struct Picture {
    int width = 0;
    int height = 0;
    qsizetype bytes = 0;
};

// An array of (width, height, ARGB32 bytes), as icons travel.
QList<Picture> pictures(const QDBusArgument& argument)
{
    QList<Picture> found;
    argument.beginArray();
    while (!argument.atEnd()) {
        Picture picture;
        QByteArray data;
        argument.beginStructure();
        argument >> picture.width >> picture.height >> data;
        argument.endStructure();
        // Only the length is kept: it is enough to check the picture against its stated size.
        picture.bytes = data.size();
        found << picture;
    }
    argument.endArray();
    return found;
}

} // namespace

TrayHostItem::TrayHostItem(QDBusConnection bus, const QString& item, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), item_(item), service_(item.section(u'/', 0, 0))
{
    // "a/b/c" gives service "a" and path "/b/c"; section() drops the separating slash, so it is
    // put back.
    const QString path = item.section(u'/', 1);
    path_ = path.isEmpty() ? QStringLiteral("/StatusNotifierItem") : u'/' + path;
    watch(QStringLiteral("NewIcon"), SLOT(iconChanged()));
    watch(QStringLiteral("NewToolTip"), SLOT(toolTipChanged()));
    watch(QStringLiteral("NewTitle"), SLOT(titleChanged()));
    watch(QStringLiteral("NewStatus"), SLOT(statusChanged()));
    watch(QStringLiteral("NewMenu"), SLOT(menuChanged()));
    // Asked after the subscriptions, so that a change made meanwhile is still announced. The reply
    // comes through the event loop, which leaves the creator time to connect to shown().
    readAll();
}

// The slots take no arguments: whatever a signal carries is dropped and the property is read
// instead.
void TrayHostItem::watch(const QString& signal, const char* slot)
{
    bus_.connect(service_, path_, itemInterface, signal, this, slot);
}

// The pending watcher is a child of the item and the item is the connection's context, so no reply
// reaches `use` once the item is destroyed.
void TrayHostItem::call(const QDBusMessage& message, std::function<void(const QDBusMessage&)> use)
{
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, use = std::move(use)] {
        // Deferred because this runs inside the watcher's own signal.
        pending->deleteLater();
        const QDBusMessage reply = pending->reply();
        // A reply without arguments counts as an error too, which lets every `use` take
        // arguments().first() unchecked.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            ++counts_.errors;
            return;
        }
        use(reply);
    });
}

void TrayHostItem::readAll()
{
    QDBusMessage getAll = QDBusMessage::createMethodCall(service_, path_, propertiesInterface, QStringLiteral("GetAll"));
    getAll << itemInterface;
    call(getAll, [this](const QDBusMessage& reply) {
        // One GetAll counts as one icon read and one tooltip read, whether or not the reply holds
        // them.
        ++counts_.iconReads;
        ++counts_.tooltipReads;
        useProperties(qdbus_cast<QVariantMap>(reply.arguments().first()));
    });
}

void TrayHostItem::readProperty(const QString& property, std::function<void(const QVariant&)> use)
{
    QDBusMessage get = QDBusMessage::createMethodCall(service_, path_, propertiesInterface, QStringLiteral("Get"));
    get << itemInterface << property;
    call(get, [use = std::move(use)](const QDBusMessage& reply) { use(reply.arguments().first().value<QDBusVariant>().variant()); });
}

void TrayHostItem::useProperties(const QVariantMap& properties)
{
    // A property the item lacks comes as an invalid QVariant, which each use function ignores.
    useIcon(properties.value(QStringLiteral("IconPixmap")));
    useToolTip(properties.value(QStringLiteral("ToolTip")));
    useMenu(properties.value(QStringLiteral("Menu")));
}

void TrayHostItem::useIcon(const QVariant& value)
{
    if (!value.canConvert<QDBusArgument>())
        return;
    const QList<Picture> received = pictures(value.value<QDBusArgument>());
    int side = 0;
    for (const Picture& picture : received) {
        ++counts_.pictures;
        counts_.pictureBytes += picture.bytes;
        // Four bytes a pixel: 22 by 22 needs 1936. The product is widened first, since int could
        // overflow on sizes the item states.
        if (picture.width <= 0 || picture.height <= 0 || qsizetype(picture.width) * picture.height * 4 != picture.bytes)
            ++counts_.malformedPictures;
        side = std::max({side, picture.width, picture.height});
    }
    // iconSide_ never shrinks, so shown() goes out at most once; an empty picture list leaves it
    // waiting.
    const bool first = iconSide_ == 0 && side > 0;
    iconSide_ = std::max(iconSide_, side);
    if (first)
        Q_EMIT shown();
}

void TrayHostItem::useToolTip(const QVariant& value)
{
    if (!value.canConvert<QDBusArgument>())
        return;
    const QDBusArgument argument = value.value<QDBusArgument>();
    QString icon, title, text;
    // Fields come off the argument in order, so the pictures must be read past to reach the title.
    argument.beginStructure();
    argument >> icon;
    (void)pictures(argument);
    argument >> title >> text;
    argument.endStructure();
    // Trimming removes the joining space when title or text is empty.
    tooltip_ = (title + u' ' + text).trimmed();
}

void TrayHostItem::useMenu(const QVariant& value)
{
    const QString path = value.value<QDBusObjectPath>().path();
    // An unchanged path stops here, so a repeated NewMenu neither subscribes twice nor reads the
    // layout again.
    if (path.isEmpty() || path == menuPath_ || path == QStringLiteral("/NO_DBUSMENU"))
        return;
    // Left connected, the old menu's signals would cause reads of the new one.
    if (!menuPath_.isEmpty()) {
        bus_.disconnect(service_, menuPath_, menuInterface, QStringLiteral("LayoutUpdated"), this, SLOT(menuLayoutChanged()));
        bus_.disconnect(service_, menuPath_, menuInterface, QStringLiteral("ItemsPropertiesUpdated"), this,
                        SLOT(menuLayoutChanged()));
    }
    menuPath_ = path;
    bus_.connect(service_, menuPath_, menuInterface, QStringLiteral("LayoutUpdated"), this, SLOT(menuLayoutChanged()));
    bus_.connect(service_, menuPath_, menuInterface, QStringLiteral("ItemsPropertiesUpdated"), this,
                 SLOT(menuLayoutChanged()));
    readLayout();
}

void TrayHostItem::readLayout()
{
    QDBusMessage layout = QDBusMessage::createMethodCall(service_, menuPath_, menuInterface, QStringLiteral("GetLayout"));
    // From the root (0), to full depth (-1), with no filter on properties.
    layout << 0 << -1 << QStringList();
    call(layout, [this](const QDBusMessage&) { ++counts_.layoutReads; });
}

void TrayHostItem::iconChanged()
{
    readProperty(QStringLiteral("IconPixmap"), [this](const QVariant& value) {
        ++counts_.iconReads;
        useIcon(value);
    });
}

void TrayHostItem::toolTipChanged()
{
    readProperty(QStringLiteral("ToolTip"), [this](const QVariant& value) {
        ++counts_.tooltipReads;
        useToolTip(value);
    });
}

void TrayHostItem::titleChanged()
{
    readProperty(QStringLiteral("Title"), [this](const QVariant&) { ++counts_.otherReads; });
}

void TrayHostItem::statusChanged()
{
    readProperty(QStringLiteral("Status"), [this](const QVariant&) { ++counts_.otherReads; });
}

void TrayHostItem::menuChanged()
{
    readProperty(QStringLiteral("Menu"), [this](const QVariant& value) {
        // Counted before the path is compared, so an unchanged menu still counts as a read.
        ++counts_.otherReads;
        useMenu(value);
    });
}

void TrayHostItem::menuLayoutChanged() { readLayout(); }
