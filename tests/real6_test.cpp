// The Real6 conversions: a six-byte real to text, from and to a double.
#include "board/real6.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "board/records.h"

namespace roster {
namespace {

// These tests feed Real6 values, built from doubles with Real6FromDouble or spelled out byte by
// byte, to the conversions, and compare the text, bytes or double that comes out. Byte 0 holds the
// exponent, with 0x81 for values from 1 up to 2. Bytes 1 to 5 hold the mantissa, lowest byte
// first, and the top bit of byte 5 is the sign. Most text cases start from a double, so
// Real6FromDouble rounds the value before Real6ToText sees it. The cases that set bytes directly
// reach patterns such as a zero exponent with other bits set.
Real6 Bytes(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4,
            std::uint8_t b5) {
  Real6 value;
  value.Bytes[0] = b0;
  value.Bytes[1] = b1;
  value.Bytes[2] = b2;
  value.Bytes[3] = b3;
  value.Bytes[4] = b4;
  value.Bytes[5] = b5;
  return value;
}

// Widened to int so that the bytes compare directly with the int vectors in the tests, in storage
// order with the exponent first.
std::vector<int> ByteList(const Real6& value) {
  return std::vector<int>(std::begin(value.Bytes), std::end(value.Bytes));
}

// Value passes through Real6FromDouble before it becomes text, so Expected is the text of the
// nearest Real6, not of the double itself.
struct TextCase {
  double Value;
  const char* Expected;
};

TEST(Real6ToText, WritesWholeNumbersRightAlignedInSix) {
  const TextCase cases[] = {
      {0, "     0"},
      {1234, "  1234"},
      {2.5, "     3"},
      {0.4, "     0"},
      {0.5, "     1"},
      {-3.5, "    -4"},
      {-0.2, "    -0"},
      {9.6, "    10"},
      {12.5, "    13"},
      {62.5, "    63"},
      {1234567, "1234567"},
      {99999999999, "99999999999"},
      {123456789012, "123456789010"},
      {123456789015, "123456789020"},  // the eleventh digit's half goes up
      {1099511627775, "1099511627800"},
      {999999, "999999"},
      {-99999, "-99999"},
      {-999999, "-999999"},
      {0.96875, "     1"},
      {-0.5, "    -1"},
      {0.1, "     0"},
      {0.0625, "     0"},
      {0.09375, "     0"},
      {45056, " 45056"},
      {99999999999.5, "100000000000"},
      {99999999999.25, "99999999999"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(Real6ToText(Real6FromDouble(c.Value), 6), c.Expected) << "value " << c.Value;
  }
}

// A half this small is exact in the mantissa, so these are true ties. Rounding to even would turn
// 2.5 into 2; here it must become 3, and -2.5 must become -3.
TEST(Real6ToText, HalvesBelowEightGoAwayFromZero) {
  for (int whole = 0; whole < 8; ++whole) {
    double half = whole + 0.5;
    EXPECT_EQ(Real6ToText(Real6FromDouble(half), 0), std::to_string(whole + 1)) << half;
    EXPECT_EQ(Real6ToText(Real6FromDouble(-half), 0), "-" + std::to_string(whole + 1)) << -half;
  }
}

// Larger halves are free to go either way; this conversion is exact, so they go away from zero.
TEST(Real6ToText, LargerHalvesAlsoGoAwayFromZero) {
  // Under rounding to even, 8.5 and 10.5 would give 8 and 10. 483.5 gives 484 under either rule.
  EXPECT_EQ(Real6ToText(Real6FromDouble(8.5), 6), "     9");
  EXPECT_EQ(Real6ToText(Real6FromDouble(10.5), 6), "    11");
  EXPECT_EQ(Real6ToText(Real6FromDouble(483.5), 6), "   484");
}

TEST(Real6ToText, EveryWholeNumberBelowTenToTheElevenIsExact) {
  // Powers of ten, their neighbours, and runs of nines stress the digit count and the carry.
  std::vector<double> values;
  // The last pass, at 10^11, is there for power - 1, which is 99999999999, the largest whole
  // number kept in full.
  for (double power = 1; power <= 1e11; power *= 10) {
    values.push_back(power - 1);
    values.push_back(power);
    values.push_back(power + 1);
    values.push_back(power * 3 + 7);
  }
  // Runs 1, 10, 73, 514 and so on, adding digit patterns that are not close to powers of ten.
  for (long long n = 1; n < 100000000000LL; n = n * 7 + 3) values.push_back(static_cast<double>(n));
  for (double value : values) {
    // The last pass above also adds values of 10^11 and more, which lose their twelfth digit and
    // would not match std::to_string.
    if (value >= 1e11) continue;
    std::string expected = std::to_string(static_cast<long long>(value));
    EXPECT_EQ(Real6ToText(Real6FromDouble(value), 0), expected);
    // Zero comes from power - 1 at power 1. Negating it gives -0.0, which Real6FromDouble stores
    // without a sign, so no minus is expected.
    EXPECT_EQ(Real6ToText(Real6FromDouble(-value), 0), value == 0 ? "0" : "-" + expected);
  }
}

// 99.5001 checks a carry that adds a digit. Near 10^6 a mantissa step is 2^-20, so the fractions
// 0.3 and 0.7 survive the conversion well enough to decide the rounding.
TEST(Real6ToText, FractionsRoundToTheNearerWholeNumber) {
  const TextCase cases[] = {
      {1.49, "1"},
      {1.51, "2"},
      {9.49, "9"},
      {99.5001, "100"},
      {1e6 + 0.3, "1000000"},
      {1e6 + 0.7, "1000001"},
      {-7.7, "-8"},
      {-7.3, "-7"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(Real6ToText(Real6FromDouble(c.Value), 0), c.Expected) << c.Value;
  }
}

TEST(Real6ToText, AroundTenToTheElevenTwelveDigitsRoundAtTheTwelfth) {
  // Below 10^11 every whole digit is kept and the fraction decides; from there on eleven digits
  // are kept, the twelfth decides, and zeros fill the rest.
  const TextCase cases[] = {
      {99999999999.0, "99999999999"},    {99999999999.375, "99999999999"},
      {99999999999.5, "100000000000"},   {100000000000.0, "100000000000"},
      {100000000001.0, "100000000000"},  {123456789016.0, "123456789020"},
      {123456789014.0, "123456789010"},  {549755813887.5, "549755813890"},
      {-99999999999.5, "-100000000000"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(Real6ToText(Real6FromDouble(c.Value), 0), c.Expected) << c.Value;
  }
}

// The mantissa bits are ignored, but the top bit of byte 5 still counts: 0x80 and 0xFF there give
// "-0", 0x7F gives "0".
TEST(Real6ToText, ZeroExponentMeansZeroWhateverTheOtherBytes) {
  EXPECT_EQ(Real6ToText(Bytes(0, 0, 0, 0, 0, 0x80), 6), "    -0");
  EXPECT_EQ(Real6ToText(Bytes(0, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F), 6), "     0");
  EXPECT_EQ(Real6ToText(Bytes(0, 0x12, 0x34, 0x56, 0x78, 0xFF), 6), "    -0");
}

TEST(Real6ToText, ExtremeExponents) {
  // The largest magnitudes are 2^126 and just under 2^127: 38 and 39 digits, eleven kept.
  EXPECT_EQ(Real6ToText(Bytes(255, 0, 0, 0, 0, 0), 6), "85070591730000000000000000000000000000");
  EXPECT_EQ(Real6ToText(Bytes(255, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F), 6),
            "170141183460000000000000000000000000000");
  EXPECT_EQ(Real6ToText(Bytes(255, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF), 6),
            "-170141183460000000000000000000000000000");
  // 2^-128 up to 2^-4 (0.0625) are all written as 0.
  for (int exponent : {1, 2, 60, 124, 125}) {
    auto e = static_cast<std::uint8_t>(exponent);
    // With exponent 125 and a full mantissa the value is just under 0.125, still well below the
    // half that would round to 1.
    EXPECT_EQ(Real6ToText(Bytes(e, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F), 6), "     0") << exponent;
    EXPECT_EQ(Real6ToText(Bytes(e, 0, 0, 0, 0, 0x80), 6), "    -0") << exponent;
  }
}

// A width of zero or less adds no padding, and the minus sign counts towards the width, so "-4"
// fills a width of 2.
TEST(Real6ToText, WidthPadsButNeverCuts) {
  Real6 value = Real6FromDouble(1234);
  EXPECT_EQ(Real6ToText(value, 0), "1234");
  EXPECT_EQ(Real6ToText(value, -3), "1234");
  EXPECT_EQ(Real6ToText(value, 4), "1234");
  EXPECT_EQ(Real6ToText(value, 10), "      1234");
  EXPECT_EQ(Real6ToText(Real6FromDouble(-3.5), 2), "-4");
}

TEST(Real6FromDouble, MatchesTheKnownByteLayouts) {
  EXPECT_EQ(ByteList(Real6FromDouble(1.0)), (std::vector<int>{0x81, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ByteList(Real6FromDouble(2.5)), (std::vector<int>{0x82, 0, 0, 0, 0, 0x20}));
  // 10000 is 2^13 times 1.220703125. The exponent is 0x81 + 13 = 0x8E, and the fraction times 128
  // is 28.25: 0x1C in byte 5, and the quarter left over is 0x40 in byte 4.
  EXPECT_EQ(ByteList(Real6FromDouble(10000)), (std::vector<int>{0x8E, 0, 0, 0, 0x40, 0x1C}));
  // 3.5 is 2 times 1.75, so the fraction is 0x60, and the sign bit makes it 0xE0.
  EXPECT_EQ(ByteList(Real6FromDouble(-3.5)), (std::vector<int>{0x82, 0, 0, 0, 0, 0xE0}));
  EXPECT_EQ(ByteList(Real6FromDouble(0.0)), (std::vector<int>{0, 0, 0, 0, 0, 0}));
  // The sign of a negative zero is dropped, unlike that of a small negative value such as -0.2.
  EXPECT_EQ(ByteList(Real6FromDouble(-0.0)), (std::vector<int>{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ByteList(Real6FromDouble(1099511627775.0)),
            (std::vector<int>{0xA8, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}));
  // And those bytes read back as the values they stand for.
  EXPECT_EQ(Real6ToText(Bytes(0x8E, 0, 0, 0, 0x40, 0x1C), 0), "10000");
  EXPECT_EQ(Real6ToText(Bytes(0x81, 0, 0, 0, 0, 0), 0), "1");
}

TEST(Real6FromDouble, RoundsToTheNearestThirtyNineBitMantissa) {
  // A double has 52 fraction bits, so quarters of this step are still exact and the rounding under
  // test happens in Real6FromDouble alone.
  const double unit = std::ldexp(1.0, -39);  // one step of the mantissa at exponent 0x81
  EXPECT_EQ(ByteList(Real6FromDouble(1 + 0.75 * unit)), (std::vector<int>{0x81, 1, 0, 0, 0, 0}));
  EXPECT_EQ(ByteList(Real6FromDouble(1 + 0.25 * unit)), (std::vector<int>{0x81, 0, 0, 0, 0, 0}));
  // Rounding up out of the mantissa moves to the next exponent.
  EXPECT_EQ(ByteList(Real6FromDouble(2 - 0.25 * unit)), (std::vector<int>{0x82, 0, 0, 0, 0, 0}));
}

// Too small a value becomes zero without an error, while too large a one throws.
TEST(Real6FromDouble, RangeLimits) {
  EXPECT_EQ(ByteList(Real6FromDouble(std::ldexp(1.0, -128))), (std::vector<int>{1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ByteList(Real6FromDouble(std::ldexp(1.0, -130))), (std::vector<int>{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ByteList(Real6FromDouble(std::ldexp(1.0, 126))),
            (std::vector<int>{255, 0, 0, 0, 0, 0}));
  // 2^127 would need an exponent of 0x81 + 127 = 256, one more than a byte holds.
  EXPECT_THROW(Real6FromDouble(std::ldexp(1.0, 127)), std::out_of_range);
  EXPECT_THROW(Real6FromDouble(-std::ldexp(1.0, 128)), std::out_of_range);
  EXPECT_THROW(Real6FromDouble(std::nan("")), std::invalid_argument);
}

// Every Real6 fits a double exactly, so the results are compared with plain equality and no
// tolerance.
TEST(Real6ToDouble, GivesTheExactValueOfTheBytes) {
  struct Case {
    Real6 Value;
    double Expected;
  } cases[] = {
      {Bytes(0x81, 0, 0, 0, 0, 0), 1.0},
      {Bytes(0x82, 0, 0, 0, 0, 0x20), 2.5},
      {Bytes(0x8E, 0, 0, 0, 0x40, 0x1C), 10000},
      {Bytes(0x82, 0, 0, 0, 0, 0xE0), -3.5},
      {Bytes(0xA8, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F), 1099511627775.0},
      {Bytes(0x81, 1, 0, 0, 0, 0), 1 + std::ldexp(1.0, -39)},  // the lowest mantissa bit
      {Bytes(1, 0, 0, 0, 0, 0), std::ldexp(1.0, -128)},
      {Bytes(255, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F), std::ldexp(std::ldexp(1.0, 40) - 1, 87)},
      {Bytes(0, 0x12, 0x34, 0x56, 0x78, 0xFF), 0},  // a zero exponent is zero
  };
  // Equality treats -0.0 and 0 as the same, so the zero-exponent case, whose sign bit is set, does
  // not pin the sign of the result.
  for (const Case& c : cases) EXPECT_EQ(Real6ToDouble(c.Value), c.Expected) << c.Expected;
  // -0.2 and 1e30 do not fit the mantissa and are rounded by the first conversion. Going to double
  // and back must then change nothing, so bytes are compared, not the original doubles.
  for (double value : {45056.0, -0.2, 123456789012.0, 1e30})
    EXPECT_EQ(ByteList(Real6FromDouble(Real6ToDouble(Real6FromDouble(value)))),
              ByteList(Real6FromDouble(value)))
        << value;
}

}  // namespace
}  // namespace roster
