/*
 * Checks that boolValue accepts booleans, directly or after a round trip through an INI file, and
 * gives nullopt for other words, numbers and absent keys.
 */
#include "NimbraCore/Infrastructure/PreferenceValue.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(PreferenceValueTests, BoolsSurviveTheIniFileAndNothingElseCounts)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("prefs.ini");
    {
        // The writer lives in its own scope so that its destructor flushes the values before the
        // reader opens the file.
        QSettings writer(file, QSettings::IniFormat);
        writer.setValue("on", true);
        writer.setValue("off", false);
        writer.setValue("word", "yes");
        writer.setValue("number", 1);
    }
    QSettings reader(file, QSettings::IniFormat);
    EXPECT_EQ(PreferenceValue::boolValue(reader.value("on")), true);
    EXPECT_EQ(PreferenceValue::boolValue(reader.value("off")), false);
    EXPECT_EQ(PreferenceValue::boolValue(reader.value("word")), std::nullopt);
    EXPECT_EQ(PreferenceValue::boolValue(reader.value("number")), std::nullopt);
    EXPECT_EQ(PreferenceValue::boolValue(reader.value("absent")), std::nullopt);
    EXPECT_EQ(PreferenceValue::boolValue(QVariant(true)), true);
}

} // namespace
