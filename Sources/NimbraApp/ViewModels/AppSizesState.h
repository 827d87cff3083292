#pragma once

// Whether the figures of the listed applications are in: their sizes, the packages only each
// needs and their origins, measured after the rows are listed. Until then (counting) and after a
// failed measuring no figure of an application is shown, filtered or sorted on, and none is
// uninstalled.
enum class AppSizesState { measured, counting, failed };
