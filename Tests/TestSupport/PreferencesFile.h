#pragma once

#include <QByteArray>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A preferences file of its own for one test, optionally starting with raw INI text (as the other
// program or an older version would have left it).
class PreferencesFile {
public:
    explicit PreferencesFile(const QByteArray& iniText = {})
    {
        if (!iniText.isEmpty()) {
            QFile file(path());
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(iniText);
        }
    }
    [[nodiscard]] QString path() const { return dir_.filePath(QStringLiteral("korvane.conf")); }
    [[nodiscard]] std::shared_ptr<QSettings> open() const
    {
        return std::make_shared<QSettings>(path(), QSettings::IniFormat);
    }
    // The file as the disk holds it, bypassing the settings kept in memory by this process.
    [[nodiscard]] QByteArray text() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir dir_;
};
