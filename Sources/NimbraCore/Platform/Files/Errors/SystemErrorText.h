#pragma once

#include <QString>

// The system's description of an error number in English ("Permission denied"), whatever the
// process locale: engine texts are English keys that the interface translates, so a description in
// the system's language would reach an English screen untranslated and defeat the translation on a
// Vietnamese one. "Error <n>" for a number the C library does not know. Any thread.
namespace SystemErrorText {
[[nodiscard]] QString describe(int error);
} // namespace SystemErrorText
