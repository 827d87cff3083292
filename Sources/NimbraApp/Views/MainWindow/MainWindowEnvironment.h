#pragma once

#include "NimbraApp/Platform/VolumeIdentity.h"

#include <functional>

class AccessibilitySettingsSource;
class AnalyticsTracker;
class AppLocalization;
class AppUpdater;
class CleanerStore;
class MainWindowVisibility;
class SettingsFileNotices;
class SystemMonitor;

// The shared objects the main window and its screens read. The application delegate owns all of
// them for the life of the program; the window only borrows them. What the screens need is held by
// reference, so an environment that lacks it does not compile (build one with designated
// initializers); the updater and the analytics tracker are null while they are not part of the build.
struct MainWindowEnvironment {
    CleanerStore& store;
    // The menu-bar settings and the interface language the helper shares.
    SystemMonitor& monitor;
    MainWindowVisibility& windowVisibility;
    AppLocalization& localization;
    // Tells a running menu-bar helper to reload its settings and starts one when items are to be
    // shown (never stops it); empty does nothing.
    std::function<void(bool hasVisibleItems)> syncMenuBarHelper;
    AppUpdater* updater = nullptr;
    AnalyticsTracker* analytics = nullptr;
    // The desktop's accessibility settings; null leaves every setting off.
    AccessibilitySettingsSource* accessibility = nullptr;
    // The name and type of the volume that holds the home folder; read when the window appears and
    // when the program becomes active.
    std::function<VolumeIdentity()> volumeIdentity;
    // The settings files that could not be saved this session, for the window to say so; null
    // says nothing.
    SettingsFileNotices* settingsNotices = nullptr;
};
