#pragma once

#include "NimbraCore/Scanners/Developer/Xcode/SimulatorTool.h"
#include "TestSupport/FixtureHome.h"
#include "TestSupport/TestPatience.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QThread>

#include <string>

// Listings of the simulator tool as it prints them, and a stand-in for xcrun that answers from
// them, for the Xcode cleaner's tests.
namespace XcodeTests {

inline const QString iPhone15 = QStringLiteral("0B6C1A8E-53A6-4E0B-9F4C-6E1D2A3B4C5D");
inline const QString iPadAir = QStringLiteral("1C2D3E4F-5A6B-4C7D-8E9F-0A1B2C3D4E5F");
inline const QString bootedPhone = QStringLiteral("2D3E4F5A-6B7C-4D8E-9FA0-1B2C3D4E5F60");
inline const QString smallWatch = QStringLiteral("3E4F5A6B-7C8D-4E9F-A0B1-2C3D4E5F6071");
inline const QString oldPhone = QStringLiteral("8A1E0D3C-2F4B-4C59-9E0A-3B6F1C2D4E5F");
inline const QString oldTV = QStringLiteral("9B2F1E4D-3A5C-4D6A-8F1B-4C7A2D3E5F60");
inline const QString oldBootedPhone = QStringLiteral("AC3A2F5E-4B6D-4E7B-901C-5D8B3E4F6071");
inline const QString iOS17 = QStringLiteral("5B9D1C2E-7F3A-4B6C-8D9E-0F1A2B3C4D5E");
inline const QString watchOS10 = QStringLiteral("6CAE2D3F-8A4B-4C7D-9EAF-1A2B3C4D5E6F");
inline const QString bundledRuntime = QStringLiteral("7DBF3E4A-9B5C-4D8E-AFB0-2B3C4D5E6F70");

// `simctl list devices unavailable -j`: two devices whose runtime is gone, and one that is booted.
inline const char* unavailableListing = R"json({
  "devices" : {
    "com.apple.CoreSimulator.SimRuntime.iOS-16-4" : [
      {
        "dataPath" : "@HOME@/Library/Developer/CoreSimulator/Devices/8A1E0D3C-2F4B-4C59-9E0A-3B6F1C2D4E5F/data",
        "dataPathSize" : 52428800,
        "logPath" : "@HOME@/Library/Logs/CoreSimulator/8A1E0D3C-2F4B-4C59-9E0A-3B6F1C2D4E5F",
        "udid" : "8A1E0D3C-2F4B-4C59-9E0A-3B6F1C2D4E5F",
        "isAvailable" : false,
        "availabilityError" : "runtime profile not found using \"System\" match policy",
        "deviceTypeIdentifier" : "com.apple.CoreSimulator.SimDeviceType.iPhone-14",
        "state" : "Shutdown",
        "name" : "iPhone 14"
      },
      {
        "udid" : "AC3A2F5E-4B6D-4E7B-901C-5D8B3E4F6071",
        "isAvailable" : false,
        "availabilityError" : "runtime profile not found using \"System\" match policy",
        "state" : "Booted",
        "name" : "iPhone 14 Pro"
      }
    ],
    "com.apple.CoreSimulator.SimRuntime.tvOS-16-4" : [
      {
        "udid" : "9B2F1E4D-3A5C-4D6A-8F1B-4C7A2D3E5F60",
        "isAvailable" : false,
        "availabilityError" : "runtime profile not found using \"System\" match policy",
        "deviceTypeIdentifier" : "com.apple.CoreSimulator.SimDeviceType.Apple-TV-4K-3rd-generation-4K",
        "state" : "Shutdown",
        "name" : "Apple TV 4K"
      }
    ]
  }
}
)json";

// `simctl list devices available -j`: a large and a small shut-down device, a booted one, and an iPad.
inline const char* availableListing = R"json({
  "devices" : {
    "com.apple.CoreSimulator.SimRuntime.iOS-17-0" : [
      {
        "lastBootedAt" : "2024-02-10T08:15:00Z",
        "dataPath" : "@HOME@/Library/Developer/CoreSimulator/Devices/0B6C1A8E-53A6-4E0B-9F4C-6E1D2A3B4C5D/data",
        "dataPathSize" : 2147483648,
        "logPath" : "@HOME@/Library/Logs/CoreSimulator/0B6C1A8E-53A6-4E0B-9F4C-6E1D2A3B4C5D",
        "udid" : "0B6C1A8E-53A6-4E0B-9F4C-6E1D2A3B4C5D",
        "isAvailable" : true,
        "lastUsedAt" : "2024-03-01T09:30:00.123Z",
        "deviceTypeIdentifier" : "com.apple.CoreSimulator.SimDeviceType.iPhone-15",
        "state" : "Shutdown",
        "name" : "iPhone 15"
      },
      {
        "dataPath" : "@HOME@/Library/Developer/CoreSimulator/Devices/2D3E4F5A-6B7C-4D8E-9FA0-1B2C3D4E5F60/data",
        "dataPathSize" : 4294967296,
        "udid" : "2D3E4F5A-6B7C-4D8E-9FA0-1B2C3D4E5F60",
        "isAvailable" : true,
        "state" : "Booted",
        "name" : "iPhone 15 Pro"
      },
      {
        "dataPath" : "@HOME@/Library/Developer/CoreSimulator/Devices/1C2D3E4F-5A6B-4C7D-8E9F-0A1B2C3D4E5F/data",
        "dataPathSize" : 314572800,
        "udid" : "1C2D3E4F-5A6B-4C7D-8E9F-0A1B2C3D4E5F",
        "isAvailable" : true,
        "lastBootedAt" : "2024-01-05T12:00:00+01:00",
        "state" : "Shutdown",
        "name" : "iPad Air (5th generation)"
      }
    ],
    "com.apple.CoreSimulator.SimRuntime.watchOS-10-0" : [
      {
        "dataPath" : "@HOME@/Library/Developer/CoreSimulator/Devices/3E4F5A6B-7C8D-4E9F-A0B1-2C3D4E5F6071/data",
        "dataPathSize" : 99999999,
        "udid" : "3E4F5A6B-7C8D-4E9F-A0B1-2C3D4E5F6071",
        "isAvailable" : true,
        "state" : "Shutdown",
        "name" : "Apple Watch Series 9 (45mm)"
      }
    ]
  }
}
)json";

// `simctl runtime list -j`: two deletable runtimes and one that ships with the tools.
inline const char* runtimeListing = R"json({
  "5B9D1C2E-7F3A-4B6C-8D9E-0F1A2B3C4D5E" : {
    "build" : "21A328",
    "deletable" : true,
    "identifier" : "5B9D1C2E-7F3A-4B6C-8D9E-0F1A2B3C4D5E",
    "kind" : "Disk Image",
    "lastUsedAt" : "2024-03-01T09:30:00.123Z",
    "mountPath" : "/Library/Developer/CoreSimulator/Volumes/iOS_21A328",
    "path" : "/Library/Developer/CoreSimulator/Images/5B9D1C2E-7F3A-4B6C-8D9E-0F1A2B3C4D5E.dmg",
    "platformIdentifier" : "com.apple.platform.iphonesimulator",
    "runtimeIdentifier" : "com.apple.CoreSimulator.SimRuntime.iOS-17-0",
    "signatureState" : "Verified",
    "sizeBytes" : 7334305792,
    "state" : "Ready",
    "version" : "17.0"
  },
  "6CAE2D3F-8A4B-4C7D-9EAF-1A2B3C4D5E6F" : {
    "build" : "21R355",
    "deletable" : true,
    "identifier" : "6CAE2D3F-8A4B-4C7D-9EAF-1A2B3C4D5E6F",
    "lastUsedAt" : "2023-11-20T17:45:10Z",
    "path" : "/Library/Developer/CoreSimulator/Images/6CAE2D3F-8A4B-4C7D-9EAF-1A2B3C4D5E6F.dmg",
    "platformIdentifier" : "com.apple.platform.watchsimulator",
    "sizeBytes" : 3758096384,
    "state" : "Ready",
    "version" : "10.0"
  },
  "7DBF3E4A-9B5C-4D8E-AFB0-2B3C4D5E6F70" : {
    "build" : "21C62",
    "deletable" : false,
    "identifier" : "7DBF3E4A-9B5C-4D8E-AFB0-2B3C4D5E6F70",
    "kind" : "Bundled with Xcode",
    "platformIdentifier" : "com.apple.platform.iphonesimulator",
    "sizeBytes" : 8053063680,
    "state" : "Ready",
    "version" : "17.2"
  }
}
)json";

// The listing with the fixture's home folder in its paths.
inline QByteArray listingFor(const char* listing, const FileURL& home)
{
    return QString::fromUtf8(listing).replace(QStringLiteral("@HOME@"), home.path()).toUtf8();
}

// An executable script standing in for xcrun. It appends its arguments to "calls" and answers
// each command (its arguments joined by "_") from the files the test leaves beside it: "out-"
// and "err-" the text to print, "exit-" the status; "hang-" makes it touch "started" and wait until
// it is stopped. Commands without files print nothing and exit 0.
class FakeXcrun {
public:
    explicit FakeXcrun(FixtureHome& fixture, const QString& folder = QStringLiteral("bin"))
        : fixture_(fixture), folder_(folder)
    {
        const std::string here = fixture.native(folder);
        fixture.folder(folder);
        fixture.setMode(folder, 0755);
        fixture.fileWithContents(folder + "/xcrun",
                                 "#!/bin/sh\n"
                                 "here='" + here + "'\n"
                                 "printf '%s\\n' \"$*\" >> \"$here/calls\"\n"
                                 "key=$(printf '%s' \"$*\" | tr ' ' '_')\n"
                                 "if [ -f \"$here/hang-$key\" ]; then : > \"$here/started\"; exec sleep 600; fi\n"
                                 "if [ -f \"$here/out-$key\" ]; then cat \"$here/out-$key\"; fi\n"
                                 "if [ -f \"$here/err-$key\" ]; then cat \"$here/err-$key\" >&2; fi\n"
                                 "if [ -f \"$here/exit-$key\" ]; then exit \"$(cat \"$here/exit-$key\")\"; fi\n"
                                 "exit 0\n");
        fixture.setMode(folder + "/xcrun", 0755);
    }

    [[nodiscard]] FileURL executable() const { return fixture_.url(folder_ + "/xcrun"); }
    // The tool found at this script, run by the live process runner.
    [[nodiscard]] SimulatorTool tool() const
    {
        return SimulatorTool([url = executable()] { return std::optional<FileURL>(url); }, ProcessRunner::live());
    }

    void answer(const QStringList& arguments, const QByteArray& output) { write("out-", arguments, output); }
    void fail(const QStringList& arguments, int status, const QByteArray& message = {})
    {
        write("exit-", arguments, QByteArray::number(status));
        write("err-", arguments, message);
    }
    void hang(const QStringList& arguments) { write("hang-", arguments, {}); }
    // The three listings of this file, paths below `home`.
    void answerListings(const FileURL& home);

    // Every command run so far, its arguments joined by blanks, in order.
    [[nodiscard]] QStringList calls() const
    {
        QFile file(fixture_.path() + "/" + folder_ + "/calls");
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Whether a hanging command has started.
    [[nodiscard]] bool hasStarted() const { return QFile::exists(fixture_.path() + "/" + folder_ + "/started"); }
    // Waits until a hanging command has started (or a broken test's limit passes).
    [[nodiscard]] bool waitUntilStarted() const
    {
        const QDeadlineTimer limit(TestPatience::processMilliseconds);
        while (!hasStarted() && !limit.hasExpired())
            QThread::msleep(5);
        return hasStarted();
    }

private:
    void write(const char* prefix, const QStringList& arguments, const QByteArray& contents)
    {
        fixture_.fileWithContents(folder_ + "/" + prefix + arguments.join(QLatin1Char('_')), contents.toStdString());
    }

    FixtureHome& fixture_;
    QString folder_;
};

inline void FakeXcrun::answerListings(const FileURL& home)
{
    answer({"simctl", "list", "devices", "unavailable", "-j"}, listingFor(unavailableListing, home));
    answer({"simctl", "list", "devices", "available", "-j"}, listingFor(availableListing, home));
    answer({"simctl", "runtime", "list", "-j"}, listingFor(runtimeListing, home));
}

} // namespace XcodeTests
