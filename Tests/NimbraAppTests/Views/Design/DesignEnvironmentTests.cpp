/*
 * Tests how design settings reach widgets, how the accessibility switches are read from the
 * desktop, and whether the interface font can be used. A DesignEnvironment is installed on a
 * widget and found from its descendants by walking up to the nearest one; a change to it is sent
 * down as an event and also raised as a signal. The settings source gets its values through a
 * reader function, so the test can stand in for the desktop with a map.
 */
#include "NimbraApp/Views/Design/AccessibilitySettingsSource.h"
#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"

#include <QFontDatabase>
#include <QRawFont>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Counts the environment change events this widget receives, then hands every event on to QWidget
// so that normal handling still takes place.
class EventCounter : public QWidget {
public:
    using QWidget::QWidget;
    int changes = 0;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == DesignEnvironment::changeEventType())
            ++changes;
        return QWidget::event(event);
    }
};

} // namespace

TEST(DesignEnvironment, WidgetsSeeTheNearestEnvironmentOrTheDefaults)
{
    QWidget root;
    auto* middle = new QWidget(&root);
    auto* leaf = new QWidget(middle);
    QWidget stranger;
    EXPECT_EQ(DesignEnvironment::of(leaf).language, AppLanguage::english);
    EXPECT_FALSE(DesignEnvironment::of(leaf).accessibility.reduceMotion);

    DesignEnvironment::install(&root)->setLanguage(AppLanguage::vietnamese);
    // A new environment starts from the defaults and copies nothing from the one above it, which
    // is why the leaf reads English below although the root is Vietnamese.
    DesignEnvironment* inner = DesignEnvironment::install(middle);
    EXPECT_EQ(DesignEnvironment::install(middle), inner); // one per widget
    inner->setAccessibility({true, false, false});
    EXPECT_TRUE(DesignEnvironment::of(leaf).accessibility.reduceMotion);
    EXPECT_EQ(DesignEnvironment::of(leaf).language, AppLanguage::english); // the nearer one wins whole
    EXPECT_EQ(DesignEnvironment::of(&root).language, AppLanguage::vietnamese);
    EXPECT_EQ(DesignEnvironment::of(&stranger).language, AppLanguage::english);
}

TEST(DesignEnvironment, ChangesReachEveryWidgetBelowOnlyWhenSomethingChanged)
{
    EventCounter root;
    auto* child = new EventCounter(&root);
    auto* grandchild = new EventCounter(child);
    DesignEnvironment* environment = DesignEnvironment::install(&root);
    int signals = 0;
    QObject::connect(environment, &DesignEnvironment::changed, [&signals] { ++signals; });
    environment->setLanguage(AppLanguage::vietnamese);
    // Setting the value already held must notify nobody, so the three calls here add up to two
    // events per widget and two signals.
    environment->setLanguage(AppLanguage::vietnamese);
    environment->setAccessibility({false, false, true});
    EXPECT_EQ(root.changes, 2);
    EXPECT_EQ(child->changes, 2);
    EXPECT_EQ(grandchild->changes, 2);
    EXPECT_EQ(signals, 2);
}

TEST(AccessibilitySettingsSource, ReadsTheDesktopSwitchesAndNotifiesOnChange)
{
    // The values end in a newline, which the source has to tolerate. The animation switch is
    // inverted: enable-animations "false" means reduceMotion true.
    std::map<QString, QString> desktop = {
        {QStringLiteral("org.gnome.desktop.interface/enable-animations"), QStringLiteral("false\n")},
        {QStringLiteral("org.gnome.desktop.a11y.interface/high-contrast"), QStringLiteral("true\n")},
    };
    // Captures the map by reference, so later edits to it are seen at the next refresh. A key that
    // is absent yields nullopt rather than an empty string.
    const auto reader = [&desktop](const QString& schema, const QString& key) -> std::optional<QString> {
        const auto it = desktop.find(schema + QLatin1Char('/') + key);
        return it == desktop.end() ? std::nullopt : std::optional<QString>(it->second);
    };
    AccessibilitySettingsSource source(reader);
    EXPECT_EQ(source.settings(), AccessibilitySettings{}); // off until asked
    std::vector<AccessibilitySettings> seen;
    QObject::connect(&source, &AccessibilitySettingsSource::changed, [&seen](const AccessibilitySettings& s) { seen.push_back(s); });
    source.refresh();
    // The second refresh reads the same values and must stay silent, hence a single entry in
    // `seen`.
    source.refresh();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].reduceMotion);
    EXPECT_TRUE(seen[0].increaseContrast);
    EXPECT_FALSE(seen[0].reduceTransparency);

    desktop.clear(); // a desktop that answers nothing, or garbage, means all off
    desktop[QStringLiteral("org.gnome.desktop.interface/enable-animations")] = QStringLiteral("'maybe'");
    source.refresh();
    EXPECT_EQ(source.settings(), AccessibilitySettings{});
    EXPECT_EQ(AccessibilitySettingsSource::read({}), AccessibilitySettings{});
}

TEST(AppFont, RegistersAFamilyThatCoversVietnamese)
{
    ASSERT_FALSE(AppFont::interfaceFontFiles(QString::fromLatin1(AppFont::defaultFontFolder)).isEmpty());
    EXPECT_TRUE(AppFont::registerInterfaceFont());
    EXPECT_TRUE(QFontDatabase::families().contains(QLatin1String(AppFont::familyName)));
    // A raw font stands for one physical face, so supportsCharacter cannot be satisfied by a
    // fallback font as drawn text could be.
    const QRawFont raw = QRawFont::fromFont(AppFont::font(AppFont::TextStyle::body));
    for (const QChar c : QStringLiteral("ăâđêôơưạảấầẩẫậắằẳẵặẹẻẽếềểễệỉịọỏốồổỗộớờởỡợụủứừửữựỳỵỷỹ"))
        EXPECT_TRUE(raw.supportsCharacter(c)) << int(c.unicode());
    EXPECT_EQ(AppFont::font(AppFont::TextStyle::subheadline).pixelSize(), 11);
    EXPECT_FALSE(AppFont::registerInterfaceFont(QStringLiteral("/nonexistent")));
}
