#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QLocale>
#include <QString>

#include <cstdint>

// The program's one byte-count format for files: decimal units (1 KB = 1,000 bytes), the unit
// picked per value, whole kilobytes, one decimal for megabytes and two from gigabytes up (trailing
// zeros dropped), zero as "0 KB", never the exact byte count appended, written in `locale`;
// Vietnamese locales get the Vietnamese unit noun. Safe on any thread.
[[nodiscard]] QString byteText(std::int64_t bytes, const QLocale& locale = QLocale());

// The same format for a screen: everything, digits included, in the interface language, whatever
// the process locale ("492.4 MB" in English on a Vietnamese system, "492,4 MB" in Vietnamese).
[[nodiscard]] QString byteText(std::int64_t bytes, AppLanguage language);
