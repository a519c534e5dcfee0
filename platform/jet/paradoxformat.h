#pragma once
// The field kinds of a Paradox table as its header stores them, and the day
// its dates count from: the export writes them and the engine reads them.

namespace jet::paradox {

enum ParadoxType : unsigned char {
  pxAlpha = 0x01,
  pxDate = 0x02,
  pxShort = 0x03,
  pxLong = 0x04,
  pxCurrency = 0x05,
  pxNumber = 0x06,
  pxLogical = 0x09,
  pxMemo = 0x0C,
  pxBlob = 0x0D,
  pxFormattedMemo = 0x0E,
  pxOle = 0x0F,
  pxGraphic = 0x10,
  pxTime = 0x14,
  pxTimestamp = 0x15,
  pxAutoInc = 0x16,
  pxBcd = 0x17,
  pxBytes = 0x18,
};

// Dates are days counted with 1 January of year 1 as day 1: this is the
// number of 30 December 1899, the platform's day 0.
inline constexpr double kDayOfZeroDate = 693594;

}  // namespace jet::paradox
