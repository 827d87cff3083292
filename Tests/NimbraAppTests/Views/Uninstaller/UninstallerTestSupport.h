/*
 * Builds the records that uninstaller tests feed to the app's views and text functions, plus a
 * shown window to hold a widget. The builder functions fill in fixed values for whatever a test
 * does not care about, so a test changes only the fields it checks. Host installs the design
 * environment on its root first, and widgets are then put below that root and laid out.
 */
#pragma once

#include "NimbraAppTests/Views/Design/DesignTestSupport.h"
#include "NimbraAppTests/Views/Overview/OverviewTestSupport.h"

#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/LiquidGlassBackdrop.h"
#include "NimbraCore/CommandLineTools/CLIToolRecord.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"
#include "NimbraCore/Models/Applications/AppLeftoverItem.h"

#include <QApplication>
#include <QVBoxLayout>

#include <memory>

namespace UninstallerTest {

inline constexpr std::int64_t MB = 1'000'000;

// An application whose desktop entry lies in `folder`.
inline InstalledAppRecord app(const QString& name, std::int64_t bytes, const QString& folder = QStringLiteral("/usr/share/applications"))
{
    // The id is also the desktop file's name and the owning package's name: "Old Paint" becomes
    // "oldpaint" and oldpaint.desktop.
    const QString id = name.toLower().remove(QLatin1Char(' '));
    InstalledAppRecord record(id, name, name, FileURL::fromPath(folder + QLatin1Char('/') + id + QStringLiteral(".desktop")),
                              QString(), bytes, std::nullopt, std::nullopt, {}, false);
    record.owner.kind = AppInstallOwner::Kind::debianPackage;
    record.owner.name = id;
    return record;
}

inline AppLeftoverItem leftover(const QString& path, std::int64_t bytes, SafetyLevel safety = SafetyLevel::safe,
                                std::optional<QString> note = std::nullopt)
{
    const FileURL url = FileURL::fromPath(path);
    // The identifier is new on each call, so two leftovers made from equal arguments still differ
    // in it.
    return AppLeftoverItem(QUuid::createUuid(), url, url.lastComponent(), QStringLiteral("Config"), bytes,
                           LeftoverMatchKind::bundleID, std::nullopt, safety, safety == SafetyLevel::safe, false, false,
                           std::nullopt, std::move(note));
}

inline CLIToolRecord tool(CLIToolManager manager, const QString& name, std::int64_t bytes = 0,
                          std::optional<QString> lockReason = std::nullopt, bool linked = false)
{
    return CLIToolRecord(manager, name, QStringLiteral("1.2.3"), {name}, FileURL::fromPath(QStringLiteral("/opt/tools/") + name),
                         FileURL::fromPath(QStringLiteral("/usr/bin/npm")), QStringLiteral("/usr/local"), bytes, linked, {},
                         std::move(lockReason));
}

// A window root with a design environment, as the main window gives its screens.
struct Host {
    // Declared first and so destroyed last, after the locale.
    std::unique_ptr<LiquidGlassBackdrop> root = std::make_unique<LiquidGlassBackdrop>();
    DesignEnvironment* environment = nullptr;
    ScopedLocale locale;

    explicit Host(AppLanguage language = AppLanguage::english)
    {
        DesignTest::useInterfaceFont();
        auto* column = new QVBoxLayout(root.get());
        column->setContentsMargins(0, 0, 0, 0);
        environment = DesignEnvironment::install(root.get());
        environment->setLanguage(language);
    }

    template <class Widget>
    Widget* place(Widget* widget, QSize size = {640, 120})
    {
        // Adding to the layout makes root the widget's parent, so the returned pointer must not
        // outlive the Host.
        root->layout()->addWidget(widget);
        root->resize(size);
        root->show();
        // Delivers the pending show, resize and layout events, so the caller gets a widget with
        // its final geometry.
        QApplication::processEvents();
        return widget;
    }
};

} // namespace UninstallerTest
