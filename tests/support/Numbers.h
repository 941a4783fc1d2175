#pragma once

#include <QtGlobal>

#include <limits>

namespace kinoloom::test {

inline constexpr qint64 gibibyte = 1024LL * 1024 * 1024;

// What a stored file or a damaged probe can hold where a number is wanted.
inline constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
inline constexpr double infinity = std::numeric_limits<double>::infinity();

} // namespace kinoloom::test
