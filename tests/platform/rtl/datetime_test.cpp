// Calendar arithmetic: the day numbers that the database stores, month
// arithmetic of the period filters, and the replaceable clock.
#include <gtest/gtest.h>

#include "platform/rtl/datetime.h"
#include "platform/rtl/sysutils.h"

namespace rtl {
namespace {

// Day 0 is 30/12/1899, so 31/12/1899 is day 1 and 1/1/1900 is day 2. 1/1/0001 lands at 1 -
// DateDelta, so DateDelta is the shift that turns these day numbers into a count in which 1/1/0001
// is day 1.
TEST(DayNumbers, FixedPointsOfTheCalendar) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
  EXPECT_EQ(EncodeDate(2000, 1, 1), 36526);
  EXPECT_EQ(EncodeDate(1970, 1, 1), UnixDateDelta);
  EXPECT_EQ(EncodeDate(1, 1, 1), -DateDelta + 1);
  EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465);
  int y, m, d;
  DecodeDate(0, y, m, d);
  EXPECT_EQ(QDate(y, m, d), QDate(1899, 12, 30));
  DecodeDate(EncodeDate(2000, 2, 29), y, m, d);
  EXPECT_EQ(QDate(y, m, d), QDate(2000, 2, 29));
}

// Days are checked on both sides of day 0 and of 36526 (1/1/2000), each within 800 days. That span
// takes in 1900, which has no 29 February, and 2000, which has one. Each day must survive
// DecodeDate then EncodeDate and also match FromQDate. The second loop uses 1, 38, 75 and so on up
// to 9999, on 1 March so that any leap day comes before it.
TEST(DayNumbers, EveryDayRoundTripsAndAgreesWithQt) {
  // A stretch around 1900 and 2000 (century rules) plus a sample of all years.
  for (int n = -800; n <= 800; ++n) {
    for (double base : {0.0, 36526.0}) {
      const double day = base + n;
      int y, m, dd;
      DecodeDate(day, y, m, dd);
      ASSERT_EQ(EncodeDate(y, m, dd), day);
      ASSERT_EQ(FromQDate(QDate(y, m, dd)), day);
    }
  }
  for (int year = 1; year <= 9999; year += 37) {
    const TDateTime d = EncodeDate(year, 3, 1);
    ASSERT_EQ(ToQDate(d), QDate(year, 3, 1)) << year;
  }
}

// A refused Try call returns false and leaves its output alone, so d still holds 42. Years 0 and
// 10000 are outside 1..9999, and 1000 ms is one past the largest millisecond.
TEST(DayNumbers, InvalidDatesAndTimesAreRejected) {
  TDateTime d = 42;
  EXPECT_FALSE(TryEncodeDate(2001, 2, 29, d));
  EXPECT_FALSE(TryEncodeDate(2000, 13, 1, d));
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, d));
  EXPECT_FALSE(TryEncodeDate(10000, 1, 1, d));
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, d));
  EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, d));
  EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, d));
  EXPECT_EQ(d, 42);
  // 1900 is a century year not divisible by 400, so 29 February does not exist and EncodeDate
  // throws the Italian message.
  try {
    EncodeDate(1900, 2, 29);
    FAIL() << "no exception";
  } catch (const EConvertError &e) {
    EXPECT_EQ(e.Message(), QString::fromUtf8("Data non valida: il giorno, il mese o l'anno è fuori dal calendario"));
  }
  EXPECT_THROW(EncodeTime(25, 0, 0, 0), EConvertError);
}

// A time is the fraction of the day, so 06:00 is 6/24 = 0.25. Decoding rounds to the nearest
// millisecond, which is why 1e-10 short of 1.0 becomes 00:00 of day 1 and not 23:59:59.999 of day
// 0.
TEST(Times, FractionOfTheDayAndMillisecondRounding) {
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
  int h, n, s, ms;
  DecodeTime(EncodeTime(23, 59, 59, 999), h, n, s, ms);
  EXPECT_EQ(QTime(h, n, s, ms), QTime(23, 59, 59, 999));
  // A value a hair short of midnight is midnight of the next day.
  const TDateTime almost = 1.0 - 1e-10;
  DecodeTime(almost, h, n, s, ms);
  EXPECT_EQ(QTime(h, n, s, ms), QTime(0, 0));
  EXPECT_EQ(DateOf(almost), 1);
  // Times of days before 1899 are stored subtracted.
  const TDateTime before = EncodeDateTime(1899, 12, 29, 6, 0, 0, 0);
  EXPECT_EQ(before, -1.25);
  EXPECT_EQ(DateOf(before), -1);
  EXPECT_EQ(TimeOf(before), 0.25);
  EXPECT_EQ(HourOf(before), 6);
}

// DayOfWeek numbers the days Sunday = 1 to Saturday = 7, while DayOfTheWeek uses ISO Monday = 1 to
// Sunday = 7. 3/1/2021 falls in ISO week 53 of 2020.
TEST(Weekdays, SundayIsOne) {
  EXPECT_EQ(DayOfWeek(0), 7);                       // 30/12/1899, Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(2026, 3, 8)), 1);  // Sunday
  EXPECT_EQ(DayOfWeek(EncodeDate(2026, 3, 9)), 2);
  EXPECT_EQ(DayOfWeek(-1), 6);                         // Friday
  EXPECT_EQ(DayOfTheWeek(EncodeDate(2026, 3, 8)), 7);  // ISO Sunday
  EXPECT_EQ(DayOfTheYear(EncodeDate(2024, 12, 31)), 366);
  EXPECT_EQ(WeekOfTheYear(EncodeDate(2021, 1, 3)), 53);
}

// IncMonth keeps the day but cuts it to the target month's length: 31/1 + 1 gives 28/2, or 29/2 in
// 2024. It borrows across years, so January 2026 - 13 gives December 2024, and it keeps the time
// of day. Going past 9999 throws.
TEST(MonthArithmetic, ClampsToTheEndOfTheMonth) {
  EXPECT_EQ(IncMonth(EncodeDate(2026, 1, 31), 1), EncodeDate(2026, 2, 28));
  EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 31), 1), EncodeDate(2024, 2, 29));
  EXPECT_EQ(IncMonth(EncodeDate(2026, 3, 31), -1), EncodeDate(2026, 2, 28));
  EXPECT_EQ(IncMonth(EncodeDate(2026, 1, 15), -13), EncodeDate(2024, 12, 15));
  EXPECT_EQ(IncMonth(EncodeDate(2026, 11, 30), 3), EncodeDate(2027, 2, 28));
  EXPECT_EQ(IncMonth(EncodeDateTime(2026, 1, 31, 10, 30, 0, 0), 1), EncodeDateTime(2026, 2, 28, 10, 30, 0, 0));
  EXPECT_EQ(IncYear(EncodeDate(2024, 2, 29), 1), EncodeDate(2025, 2, 28));
  EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 1), 1), EConvertError);
  EXPECT_EQ(IncDay(EncodeDate(2026, 2, 28), 1), EncodeDate(2026, 3, 1));
  EXPECT_EQ(IncHour(EncodeDateTime(2026, 2, 28, 23, 0, 0, 0), 2), EncodeDateTime(2026, 3, 1, 1, 0, 0, 0));
  // 00:10 of day -1 minus 20 minutes crosses back to 23:50 of day -2, despite the negative
  // storage.
  EXPECT_EQ(IncMinute(EncodeDateTime(1899, 12, 29, 0, 10, 0, 0), -20), EncodeDateTime(1899, 12, 28, 23, 50, 0, 0));
}

// MonthDays is indexed [leap][month] with months from 1, and an out-of-range month has 0 days.
// EndOfTheMonth carries a time part, which DateOf drops.
TEST(MonthArithmetic, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(2026));
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(2026, 2), 28);
  EXPECT_EQ(DaysInMonth(2026, 13), 0);
  EXPECT_EQ(MonthDays[1][2], 29);
  EXPECT_EQ(MonthDays[0][12], 31);
  EXPECT_EQ(StartOfTheMonth(EncodeDate(2026, 2, 17)), EncodeDate(2026, 2, 1));
  EXPECT_EQ(DateOf(EndOfTheMonth(EncodeDate(2026, 2, 17))), EncodeDate(2026, 2, 28));
}

// DaysBetween counts whole days only, so 47 h 59 min gives 1. -1.5 is 12:00 of 29/12 and 0.5 is
// 12:00 of 30/12, exactly one day apart.
TEST(Spans, DaysBetweenAndComparisons) {
  const TDateTime a = EncodeDateTime(2026, 3, 1, 12, 0, 0, 0);
  EXPECT_EQ(DaysBetween(a, EncodeDateTime(2026, 3, 3, 11, 59, 0, 0)), 1);
  EXPECT_EQ(DaysBetween(a, EncodeDateTime(2026, 3, 3, 12, 0, 0, 0)), 2);
  EXPECT_EQ(DaysBetween(-1.5, 0.5), 1);  // 29/12 12:00 to 30/12 12:00
  EXPECT_EQ(CompareDate(a, EncodeDate(2026, 3, 1)), 0);
  // Numerically -1.25 > -1.5, yet it is the earlier moment (06:00 against 12:00 of day -1), so the
  // comparison follows the calendar and not the sign.
  EXPECT_EQ(CompareDateTime(-1.25, -1.5), -1);  // 06:00 before 12:00 of the same day
  EXPECT_TRUE(SameDate(a, EncodeDate(2026, 3, 1)));
}

// While a FixedClockGuard lives, Date and Time read its value, and Set replaces that value. A
// nested guard gives back the outer value when it ends, and the outer one gives back the system
// clock.
TEST(Clock, TestsCanFixToday) {
  {
    FixedClockGuard clock(EncodeDateTime(2026, 12, 24, 18, 30, 0, 0));
    EXPECT_EQ(Date(), EncodeDate(2026, 12, 24));
    EXPECT_EQ(Time(), EncodeTime(18, 30, 0, 0));
    clock.Set(EncodeDate(2027, 1, 1));
    EXPECT_EQ(Date(), EncodeDate(2027, 1, 1));
    {
      FixedClockGuard inner(EncodeDate(2030, 5, 5));
      EXPECT_EQ(Date(), EncodeDate(2030, 5, 5));
    }
    EXPECT_EQ(Date(), EncodeDate(2027, 1, 1));
  }
  // The system clock is back.
  EXPECT_EQ(ToQDate(Date()), QDate::currentDate());
}

// TTimeStamp counts days with 1/1/0001 as day 1 and milliseconds since midnight. 14:05:09.045 is
// 14*3600000 + 5*60000 + 9045 = 50709045. Day -1 does not exist in that count, so converting it
// throws.
TEST(QtBridge, TimeStampsAndQtTypes) {
  const TDateTime dt = EncodeDateTime(2026, 3, 7, 14, 5, 9, 45);
  EXPECT_EQ(ToQDateTime(dt), QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9, 45)));
  EXPECT_EQ(FromQDateTime(ToQDateTime(dt)), dt);
  EXPECT_EQ(FromQDate(QDate()), 0);
  const TTimeStamp ts = DateTimeToTimeStamp(dt);
  EXPECT_EQ(ts.Date, 739682);  // 1/1/0001 is day 1
  EXPECT_EQ(ts.Time, 14 * 3600000 + 5 * 60000 + 9045);
  EXPECT_EQ(TimeStampToDateTime(ts), dt);
  EXPECT_EQ(TimeStampToDateTime(DateTimeToTimeStamp(-1.25)), -1.25);
  EXPECT_THROW(TimeStampToDateTime(TTimeStamp{-1, 5}), EConvertError);
}

}  // namespace
}  // namespace rtl
