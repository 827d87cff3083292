#pragma once

// The kind of a CPU core on processors that mix fast and frugal cores.
enum class CoreKind { performance, efficiency };
