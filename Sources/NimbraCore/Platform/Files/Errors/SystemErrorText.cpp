#include "NimbraCore/Platform/Files/Errors/SystemErrorText.h"

#include <cstring>

QString SystemErrorText::describe(int error)
{
    if (const char* description = ::strerrordesc_np(error))
        return QString::fromUtf8(description);
    return QStringLiteral("Error %1").arg(error);
}
