/*
 * Tests the parsers that turn simctl's JSON into the devices and runtimes offered for cleaning.
 * Input is either a shared listing, passed through `listingFor` where it holds devices, or a small
 * text built by the helpers here, and no tool runs. The results keep two cases apart: a listing
 * that cannot be read gives no value, while a readable one with nothing to offer gives an empty
 * list. Entries that are well formed but do not qualify are left out without spoiling the rest.
 */
#include "NimbraCore/Scanners/Developer/Xcode/SimctlListing.h"
#include "NimbraCore/Scanners/Developer/Xcode/XcodeCacheCleaner.h"
#include "NimbraCoreTests/Scanners/Developer/Xcode/XcodeTestSupport.h"

#include <gtest/gtest.h>

using namespace XcodeTests;
using X = XcodeCacheCleaner;

namespace {

// Only a prefix for the expected data paths.
const FileURL developerHome = FileURL::fromPath(QStringLiteral("/home/dev"));

// `devices` is raw JSON, several objects joined by commas. Both values go into one `arg` call, so
// a percent sign inside them is not taken for a placeholder.
QByteArray devicesUnder(const QString& runtimeKey, const QString& devices)
{
    return QStringLiteral(R"({"devices":{"%1":[%2]}})").arg(runtimeKey, devices).toUtf8();
}

// `extra` holds raw JSON members without a leading comma. It must not be empty, or the comma after
// the udid would make the text invalid.
QString simulatorDevice(const QString& udid, const QString& extra)
{
    return QStringLiteral(R"({"udid":"%1",%2})").arg(udid, extra);
}

// An offset in the text is honoured, and QDateTime compares points in time, so 12:00+01:00 equals
// 11:00Z.
QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

} // namespace

TEST(XcodeListings, IdentifiersMustBePlainUUIDs)
{
    for (const char* valid : {"0B6C1A8E-53A6-4E0B-9F4C-6E1D2A3B4C5D", "0b6c1a8e-53a6-4e0b-9f4c-6e1d2a3b4c5d"})
        EXPECT_TRUE(X::isValidRuntimeIdentifier(QString::fromLatin1(valid))) << valid;
    // These strings end up as arguments of a command, so nearly right is not enough: a leading
    // dash could be read as an option, and a trailing space or line break, braces or missing
    // hyphens must not be quietly tolerated. The one ending in G has the right shape but is not
    // hexadecimal.
    for (const char* invalid : {"", "-0B6C1A8E-53A6-4E0B-9F4C-6E1D2A3B4C5D", "--help", "0B6C1A8E-53A6-4E0B-9F4C 6E1D2A3B4C5D",
                                "0B6C1A8E-53A6-4E0B-9F4C-6E1D2A3B4C5D ", "0B6C1A8E53A64E0B9F4C6E1D2A3B4C5D",
                                "{0B6C1A8E-53A6-4E0B-9F4C-6E1D2A3B4C5D}", "0B6C1A8E-53A6-4E0B-9F4C-6E1D2A3B4C5G",
                                "0B6C1A8E-53A6-4E0B-9F4C-6E1D2A3B4C5D\n", "iPhone 15"})
        EXPECT_FALSE(X::isValidRuntimeIdentifier(QString::fromLatin1(invalid))) << invalid;
}

TEST(XcodeListings, UnavailableDevicesAreThoseTheToolPlainlyReportsShutDownAndUnavailable)
{
    const auto devices = X::parseUnavailableDevices(listingFor(unavailableListing, developerHome));
    ASSERT_TRUE(devices);
    EXPECT_EQ(*devices, (std::vector<X::UnavailableDevice>{{oldPhone, "iPhone 14"}, {oldTV, "Apple TV 4K"}}))
        << "the booted device is left alone";

    // The same udid appears in lower case under z-runtime and in upper case under a-runtime. Keys
    // are read in text order, so the upper-case entry, which has no name, is met first, and
    // "second spelling" is dropped as a duplicate although it stands first in the text.
    const QString b = "11111111-2222-4333-8444-555555555555";
    const QString shut = R"("isAvailable":false,"state":"Shutdown")";
    // Of the others, only the iPad qualifies. The udid made with `mid(1)` has the right length but
    // starts with a dash, and the last two devices have no `isAvailable` or the string "false",
    // neither of which is the JSON value false.
    const QByteArray mixed = QStringLiteral(R"({"devices":{"z-runtime":[%1,%2],"a-runtime":[%3,%4,%5,%6,%7]}})")
                                 .arg(simulatorDevice(b.toLower(), shut + R"(,"name":"second spelling")"),
                                      simulatorDevice(iPadAir, R"("isAvailable":false,"state":"Shutdown","name":"Z iPad")"),
                                      simulatorDevice(b.toUpper(), shut), simulatorDevice("-" + iPhone15.mid(1), shut),
                                      simulatorDevice(iPhone15, R"("isAvailable":true,"state":"Shutdown")"),
                                      simulatorDevice(smallWatch, R"("state":"Shutdown")"),
                                      simulatorDevice(bootedPhone, R"("isAvailable":"false","state":"Shutdown")"))
                                 .toUtf8();
    const auto parsed = X::parseUnavailableDevices(mixed);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, (std::vector<X::UnavailableDevice>{{b.toUpper(), b.toUpper()}, {iPadAir, "Z iPad"}}))
        << "runtime keys in text order, the first spelling wins, the udid stands in for a missing name; "
           "an available device, a bad udid and a device whose availability is not a plain false are skipped";
}

TEST(XcodeListings, ListingsThatCannotBeReadAreNoneNotEmpty)
{
    const QByteArray full = listingFor(availableListing, developerHome);
    // One malformed part voids the whole listing: in the last entry runtime `a` is well formed,
    // but `b` is no array. A partial result would pass for a complete one.
    const std::vector<QByteArray> unreadable{
        "", "not json", full.left(full.size() / 2), "[]", R"({"devices":[]})", R"({"other":{}})",
        R"({"devices":{"k":{}}})", R"({"devices":{"k":[1]}})", R"({"devices":{"a":[],"b":"x"}})",
    };
    for (const QByteArray& bytes : unreadable) {
        EXPECT_FALSE(X::parseUnavailableDevices(bytes)) << bytes.toStdString();
        EXPECT_FALSE(X::parseAvailableDevices(bytes, developerHome)) << bytes.toStdString();
        EXPECT_FALSE(X::listedDeviceStates(bytes)) << bytes.toStdString();
    }
    // Runtime listings have no `devices` member, so they get their own broken inputs: empty, an
    // array at the top and two texts cut short.
    for (const QByteArray& bytes : {QByteArray(""), QByteArray("[]"), full.left(40), QByteArray("{\"a\":")})
        EXPECT_FALSE(X::parseSimulatorRuntimes(bytes)) << bytes.toStdString();

    const QByteArray empty = R"({"devices":{}})";
    EXPECT_EQ(X::parseUnavailableDevices(empty), std::vector<X::UnavailableDevice>{});
    EXPECT_EQ(X::parseAvailableDevices(empty, developerHome), std::vector<X::AvailableSimulatorDevice>{});
    EXPECT_EQ(X::parseSimulatorRuntimes("{}"), std::vector<X::SimulatorRuntime>{});
}

TEST(XcodeListings, ErasableDevicesAreLargeShutDownAndAvailable)
{
    const auto devices = X::parseAvailableDevices(listingFor(availableListing, developerHome), developerHome);
    ASSERT_TRUE(devices);
    const QString root = developerHome.path() + "/Library/Developer/CoreSimulator/Devices/";
    // Largest first: 2147483648 bytes before 314572800.
    EXPECT_EQ(*devices, (std::vector<X::AvailableSimulatorDevice>{
                            {iPhone15, "iPhone 15", "iOS 17.0", FileURL::fromPath(root + iPhone15 + "/data"),
                             2147483648, "Shutdown", utc("2024-03-01T09:30:00.123Z")},
                            {iPadAir, "iPad Air (5th generation)", "iOS 17.0", FileURL::fromPath(root + iPadAir + "/data"),
                             314572800, "Shutdown", utc("2024-01-05T12:00:00+01:00")},
                        }))
        << "the booted device and the one below 100,000,000 bytes are not offered; the boot date stands in";

    // Exactly 100,000,000 bytes, the smallest size still offered. The third device below has half
    // a byte more and is dropped, because its size is not a whole number.
    const QString size = R"("isAvailable":true,"state":"Shutdown","dataPathSize":100000000)";
    const QByteArray sparse = devicesUnder("com.apple.CoreSimulator.SimRuntime.watchOS-11-0",
                                           simulatorDevice(iPadAir, size + R"(,"lastUsedAt":"yesterday","lastBootedAt":"2024-01-01T00:00:00Z")")
                                               + "," + simulatorDevice(smallWatch, size) + ","
                                               + simulatorDevice(oldTV, R"("isAvailable":true,"state":"Shutdown","dataPathSize":100000000.5)"));
    const auto minimal = X::parseAvailableDevices(sparse, developerHome);
    ASSERT_TRUE(minimal);
    ASSERT_EQ(minimal->size(), 2u) << "a size that is not a whole number is not read";
    EXPECT_EQ((*minimal)[0].udid, iPadAir) << "equal sizes by udid";
    EXPECT_EQ((*minimal)[0].lastUsedAt, std::nullopt) << "an unreadable last use is not replaced by the boot date";
    // This device has no name, so its udid takes the place, as in the unavailable listing.
    EXPECT_EQ((*minimal)[1].name, smallWatch);
    EXPECT_EQ((*minimal)[1].dataPath, FileURL::fromPath(root + smallWatch + "/data"));
    EXPECT_EQ((*minimal)[1].runtimeName, "watchOS 11.0");
}

TEST(XcodeListings, RuntimeKeysReadAsPlatformAndVersion)
{
    // After the known prefix, the first dash parts platform from version and later ones become
    // dots: `watchOS-11-0` gives "watchOS 11.0". A doubled dash adds no empty part, a platform
    // without a version stays as written, and a key without the prefix is kept whole.
    const std::vector<std::pair<QString, QString>> cases{
        {"com.apple.CoreSimulator.SimRuntime.watchOS-11-0", "watchOS 11.0"},
        {"com.apple.CoreSimulator.SimRuntime.iOS-18-2", "iOS 18.2"},
        {"com.apple.CoreSimulator.SimRuntime.iOS", "iOS"},
        {"com.apple.CoreSimulator.SimRuntime.iOS-", "iOS-"},
        {"com.apple.CoreSimulator.SimRuntime.xrOS--2-0", "xrOS 2.0"},
        {"my.runtime-1", "my.runtime-1"},
    };
    for (const auto& [key, expected] : cases) {
        // The names are checked through a device that qualifies, since one that is not offered
        // would show no runtime name.
        const auto devices = X::parseAvailableDevices(
            devicesUnder(key, simulatorDevice(iPadAir, R"("isAvailable":true,"state":"Shutdown","dataPathSize":200000000)")), developerHome);
        ASSERT_TRUE(devices && devices->size() == 1) << key.toStdString();
        EXPECT_EQ(devices->front().runtimeName, expected) << key.toStdString();
    }
}

TEST(XcodeListings, RuntimesAreDeletableImagesOfKnownSize)
{
    const auto runtimes = X::parseSimulatorRuntimes(runtimeListing);
    ASSERT_TRUE(runtimes);
    EXPECT_EQ(*runtimes,
              (std::vector<X::SimulatorRuntime>{
                  {iOS17, "iOS", "17.0", "21A328", 7334305792, true, utc("2024-03-01T09:30:00.123Z"),
                   FileURL::fromPath("/Library/Developer/CoreSimulator/Images/" + iOS17 + ".dmg"), "Ready"},
                  {watchOS10, "watchOS", "10.0", "21R355", 3758096384, true, utc("2023-11-20T17:45:10Z"),
                   FileURL::fromPath("/Library/Developer/CoreSimulator/Images/" + watchOS10 + ".dmg"), "Ready"},
              }))
        << "the runtime that ships with the tools is not deletable";

    const QString a = "AAAAAAAA-0000-4000-8000-000000000000";
    // The first two entries qualify with equal sizes. The others fail one by one: an identifier
    // starting with a dash, one ending in a space, size 0, no size, `deletable` as a string, and a
    // value that is no object. Unlike in a device listing, that last one is skipped and does not
    // void the rest.
    const QByteArray entries = QStringLiteral(R"({
        "%1": {"deletable": true, "sizeBytes": 10, "platformIdentifier": "com.apple.platform.xrsimulator"},
        "x": {"deletable": true, "identifier": "%2", "sizeBytes": 10, "platformIdentifier": "other", "lastUsedAt": "2024-01-01"},
        "y": {"deletable": true, "identifier": "-%3", "sizeBytes": 99},
        "z": {"deletable": true, "identifier": "%4 ", "sizeBytes": 99},
        "%5": {"deletable": true, "sizeBytes": 0},
        "%6": {"deletable": true},
        "%7": {"deletable": "true", "sizeBytes": 99},
        "%8": [1]
    })")
                                   .arg(a, iOS17, iOS17.mid(1), watchOS10, iPadAir, iPhone15, smallWatch, oldTV)
                                   .toUtf8();
    const auto sparse = X::parseSimulatorRuntimes(entries);
    ASSERT_TRUE(sparse);
    ASSERT_EQ(sparse->size(), 2u);
    EXPECT_EQ((*sparse)[0].identifier, iOS17) << "equal sizes by identifier";
    // An unknown platform identifier gets this general name, while `xrsimulator` below reads as
    // visionOS.
    EXPECT_EQ((*sparse)[0].platform, "Simulator");
    EXPECT_EQ((*sparse)[0].lastUsedAt, std::nullopt) << "a date without a time is no internet date-time";
    EXPECT_EQ((*sparse)[1].identifier, a) << "the member's key stands in for a missing identifier";
    EXPECT_EQ((*sparse)[1].platform, "visionOS");
    // Without a path in the listing this folder stands in, the one named when a runtime deletion
    // is refused.
    EXPECT_EQ((*sparse)[1].path, FileURL::fromPath("/System/Library/AssetsV2"));
    // Missing texts become empty strings and do not exclude the runtime.
    EXPECT_EQ((*sparse)[1].version, "");
    EXPECT_EQ((*sparse)[1].state, "");
}

TEST(XcodeListings, DeviceStatesAreKeyedByUpperCaseUdid)
{
    // Puts one udid in lower case, then looks it up in its usual spelling.
    const auto states = X::listedDeviceStates(listingFor(availableListing, developerHome).replace(iPhone15.toUtf8(), iPhone15.toLower().toUtf8()));
    ASSERT_TRUE(states);
    EXPECT_EQ(states->value(iPhone15), "Shutdown");
    EXPECT_EQ(states->value(bootedPhone), "Booted");
    // States are not filtered: the booted device and the one too small to offer are counted too.
    EXPECT_EQ(states->size(), 4);
}

TEST(XcodeListings, DatesAreInternetDateTimes)
{
    // The first four texts test one instant in several spellings: digits beyond milliseconds are
    // cut, so .250123 gives 250, and 10:30+01:00 equals 09:30Z. A time without Z or an offset is
    // refused because it names no definite instant, and a line break at the end is not trimmed.
    const std::vector<std::pair<const char*, std::optional<qint64>>> cases{
        {"2024-03-01T09:30:00Z", 1709285400000},
        {"2024-03-01T09:30:00.250Z", 1709285400250},
        {"2024-03-01T09:30:00.250123Z", 1709285400250},
        {"2024-03-01T10:30:00+01:00", 1709285400000},
        {"2024-03-01T09:30:00", std::nullopt},
        {"2024-03-01", std::nullopt},
        {"2024-03-01T09:30:00Z\n", std::nullopt},
        {"2024-13-01T09:30:00Z", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        // Milliseconds since the epoch are compared, so the offset a date was written with plays
        // no part.
        const auto parsed = SimctlListing::internetDate(QString::fromLatin1(text));
        EXPECT_EQ(parsed ? std::optional(parsed->toMSecsSinceEpoch()) : std::nullopt, expected) << text;
    }
}
