#pragma once
// Values a dataset's record holds in the server's own form where its
// fields see them in a coarser one (TFIBColumnDescriptor::TFieldForm): a
// TIME in the server's units of 1/10000 s, a TIMESTAMP as the server's day
// and time. The record keeps them so, so that a value no field changed is
// sent back exactly, and sorting reads them without a conversion.

#include <cmath>
#include <cstdint>

#include "framework/core/base/types.h"

// Days from 0001-01-01 (plus one) to the server's day 0, 1858-11-17.
constexpr std::int32_t ServerDayZero = 678576;

// A TIMESTAMP as the record holds it: the server's ISC_TIMESTAMP.
struct TStoredStamp {
  std::int32_t Date = 0;   // days since 1858-11-17
  std::uint32_t Time = 0;  // 1/10000 s since midnight
};
static_assert(sizeof(TStoredStamp) == 8);

// A TIME as its field reads it: milliseconds since midnight.
inline std::int32_t TimeOfDayMSecs(std::uint32_t serverTime) {
  return static_cast<std::int32_t>(serverTime / 10);
}

// A TIMESTAMP as its field reads it: milliseconds since 0001-01-01 plus one
// day, the tenth of a millisecond cut off.
inline double TimeStampMSecs(const TStoredStamp& stamp) {
  return (static_cast<double>(stamp.Date) + ServerDayZero) * MSecsPerDay + stamp.Time / 10;
}

// Milliseconds as a field writes them back to a server time stamp; false
// for a value before 0001-01-01, past the server's range or not finite.
inline bool MSecsToStoredStamp(double msecs, TStoredStamp& stamp) {
  if (!std::isfinite(msecs) || msecs < 0 || msecs > 9.2e15) return false;
  const auto total = static_cast<std::int64_t>(std::llround(msecs));
  const std::int64_t days = total / MSecsPerDay;
  stamp.Date = static_cast<std::int32_t>(days - ServerDayZero);
  stamp.Time = static_cast<std::uint32_t>((total - days * MSecsPerDay) * 10);
  return true;
}

// The order of time stamps as one number.
inline std::int64_t TimeStampKey(const TStoredStamp& stamp) {
  return static_cast<std::int64_t>(stamp.Date) * (std::int64_t{MSecsPerDay} * 10) + stamp.Time;
}
