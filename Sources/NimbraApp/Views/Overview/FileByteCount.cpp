/*
 * Formats a byte count by handing it to byteText with the given locale.
 */
#include "NimbraApp/Views/Overview/FileByteCount.h"

#include "NimbraCore/Models/ByteCountFormatter.h"

QString FileByteCount::format(std::int64_t bytes, const QLocale& locale)
{
    return byteText(bytes, locale);
}
