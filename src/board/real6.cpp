// Real6 conversions: Real6ToText writes a file size as a whole number the way the lists show it,
// Real6ToDouble gives its value for sums, Real6FromDouble builds the six bytes of a value (for
// making boards).
#include "board/real6.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace roster {
namespace {

__extension__ using Wide = unsigned __int128;  // GCC extension, quiet under -Wpedantic

constexpr int MantissaBits = 39;
constexpr int ExponentBias = 129;
// A Real6 is the 40-bit integer mantissa (with its implied leading 1) times 2^(e - ExactShift).
constexpr int ExactShift = ExponentBias + MantissaBits;
// Below this exponent the magnitude is under 0.0625 and is always written as 0.
constexpr int SmallestWrittenExponent = ExponentBias - 4;

constexpr int SignificantDigits = 12;
constexpr int MostKeptDigits = 11;

constexpr Wide PowerOfTen(int exponent) {
  Wide result = 1;
  for (int i = 0; i < exponent; ++i) result *= 10;
  return result;
}

bool SignBitSet(const Real6& value) { return (value.Bytes[5] & 0x80) != 0; }

// The mantissa with its implied leading 1: 2^39 + m.
std::uint64_t FullMantissa(const Real6& value) {
  std::uint64_t mantissa = value.Bytes[5] & 0x7F;
  for (int i = 4; i >= 1; --i) mantissa = (mantissa << 8) | value.Bytes[i];
  return mantissa | (std::uint64_t{1} << MantissaBits);
}

// The magnitude as a double, exact: 40 significant bits, and 2^-128 to 2^127 lie in its range.
double MagnitudeAsDouble(const Real6& value) {
  return std::ldexp(static_cast<double>(FullMantissa(value)), value.Bytes[0] - ExactShift);
}

// The exact magnitude as the fraction Numerator / Denominator.
struct ExactValue {
  Wide Numerator;
  Wide Denominator;
};

ExactValue ExactMagnitude(const Real6& value) {
  int shift = value.Bytes[0] - ExactShift;
  Wide mantissa = FullMantissa(value);
  // The exponent reaches at most 255, so a shift of at most 87 keeps 40 + 87 bits in 128.
  if (shift >= 0) return {mantissa << shift, 1};
  return {mantissa, Wide{1} << -shift};
}

// floor(magnitude * 10^(11 - exponent)): the first twelve significant digits when exponent is
// the magnitude's decimal exponent.
Wide ScaledDigits(const ExactValue& magnitude, int exponent) {
  int scale = SignificantDigits - 1 - exponent;
  if (scale >= 0) return magnitude.Numerator * PowerOfTen(scale) / magnitude.Denominator;
  return magnitude.Numerator / (magnitude.Denominator * PowerOfTen(-scale));
}

// The twelve digits d1..d12 (truncated) and the decimal exponent E with magnitude = d1.d2... x
// 10^E.
struct DecimalDigits {
  char Digits[SignificantDigits];
  int Exponent;
};

DecimalDigits FirstTwelveDigits(const Real6& value) {
  DecimalDigits result{};
  if (value.Bytes[0] == 0) {
    for (char& digit : result.Digits) digit = '0';
    result.Exponent = 0;
    return result;
  }
  ExactValue magnitude = ExactMagnitude(value);
  double approximate = MagnitudeAsDouble(value);
  int exponent = static_cast<int>(std::floor(std::log10(approximate)));
  // The estimate can be one off either way near a power of ten; settle it exactly.
  const Wide lowest = PowerOfTen(SignificantDigits - 1);
  const Wide beyond = PowerOfTen(SignificantDigits);
  Wide digits = ScaledDigits(magnitude, exponent);
  while (digits >= beyond) digits = ScaledDigits(magnitude, ++exponent);
  while (digits < lowest) digits = ScaledDigits(magnitude, --exponent);
  for (int i = SignificantDigits - 1; i >= 0; --i) {
    result.Digits[i] = static_cast<char>('0' + static_cast<int>(digits % 10));
    digits /= 10;
  }
  result.Exponent = exponent;
  return result;
}

// The digits of a magnitude whose whole part is below 10^11 (every file size in practice), from
// its binary form: the whole part, plus one when the fraction is a half or more. The digit path
// below gives the same: with at most eleven whole digits all are kept, and the first digit after
// them, the first of the fraction, decides the rounding. Returns the digits written into text, or
// 0 for a larger magnitude.
int SmallMagnitudeDigits(const Real6& value, char* text) {
  const int shift = value.Bytes[0] - ExactShift;
  const std::uint64_t mantissa = FullMantissa(value);
  constexpr std::uint64_t Limit = 100000000000;  // 10^11
  std::uint64_t whole;
  if (shift >= 0) {
    if (shift > 23) return 0;  // at least 2^62
    whole = mantissa << shift;
    if (whole >= Limit) return 0;
  } else {
    // Exponents from SmallestWrittenExponent on give a shift of at most 43.
    whole = mantissa >> -shift;
    if (whole >= Limit) return 0;
    whole += (mantissa >> (-shift - 1)) & 1;  // the first bit of the fraction: a half or more
  }
  char digits[12];
  char* end = digits + sizeof digits;
  char* first = end;
  do {
    *--first = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  const int count = static_cast<int>(end - first);
  std::memcpy(text, first, static_cast<std::size_t>(count));
  return count;
}

}  // namespace

// Works from the exact value's first twelve significant digits, truncated, then keeps at most
// eleven of them, rounding at the next digit (a magnitude below 10^11 takes a shorter way to the
// same text). Every half therefore rounds away from zero, 8.5 and above included (8.5 gives 9):
// the digits come from the exact value, so no scaling error can move a half to the neighbour
// nearer to zero.
int Real6ToTextInPlace(const Real6& value, char (&text)[Real6TextCapacity]) {
  int length = 0;
  if (SignBitSet(value)) text[length++] = '-';

  if (value.Bytes[0] == 0 || value.Bytes[0] < SmallestWrittenExponent) {
    text[length++] = '0';
    return length;
  }
  const int small = SmallMagnitudeDigits(value, text + length);
  if (small > 0) return length + small;

  DecimalDigits decimal = FirstTwelveDigits(value);
  int exponent = decimal.Exponent;
  int kept = exponent + 1;
  if (kept > MostKeptDigits) kept = MostKeptDigits;
  std::string digits;
  if (kept >= 0) {
    digits.assign(decimal.Digits, static_cast<std::size_t>(kept));
    if (decimal.Digits[kept] >= '5') {
      int place = kept - 1;
      while (place >= 0 && digits[static_cast<std::size_t>(place)] == '9') {
        digits[static_cast<std::size_t>(place)] = '0';
        --place;
      }
      if (place >= 0) {
        ++digits[static_cast<std::size_t>(place)];
      } else {
        digits = "1";
        ++exponent;
      }
    }
  }
  if (exponent < 0) {
    text[length++] = '0';
  } else {
    // At most 39 digits: the largest Real6 is below 2 x 10^38.
    std::size_t written = static_cast<std::size_t>(exponent) + 1;
    digits.append(written - digits.size(), '0');
    std::memcpy(text + length, digits.data(), digits.size());
    length += static_cast<int>(digits.size());
  }
  return length;
}

std::string Real6ToText(const Real6& value, int width) {
  char text[Real6TextCapacity];
  const int length = Real6ToTextInPlace(value, text);
  std::string field;
  text::AppendTextWithWidth(field, std::string_view(text, static_cast<std::size_t>(length)), width);
  return field;
}

double Real6ToDouble(const Real6& value) {
  if (value.Bytes[0] == 0) return 0;
  return SignBitSet(value) ? -MagnitudeAsDouble(value) : MagnitudeAsDouble(value);
}

Real6 Real6FromDouble(double value) {
  if (std::isnan(value)) throw std::invalid_argument("Real6FromDouble: not a number");
  Real6 result;
  if (value == 0) return result;
  bool negative = value < 0;
  int binaryExponent = 0;
  double fraction = std::frexp(std::fabs(value), &binaryExponent);  // in [0.5, 1)
  // value = (2 * fraction) * 2^(binaryExponent - 1), with 1 <= 2 * fraction < 2.
  int exponent = binaryExponent - 1 + ExponentBias;
  double scaled = std::nearbyint((2 * fraction - 1) * std::ldexp(1.0, MantissaBits));
  auto mantissa = static_cast<std::uint64_t>(scaled);
  if (mantissa == (std::uint64_t{1} << MantissaBits)) {  // rounded up to the next power of two
    mantissa = 0;
    ++exponent;
  }
  if (exponent < 1) return result;  // too small to hold: zero
  if (exponent > 255) throw std::out_of_range("Real6FromDouble: magnitude too large");
  result.Bytes[0] = static_cast<std::uint8_t>(exponent);
  for (int i = 1; i <= 4; ++i) {
    result.Bytes[i] = static_cast<std::uint8_t>(mantissa & 0xFF);
    mantissa >>= 8;
  }
  result.Bytes[5] = static_cast<std::uint8_t>((mantissa & 0x7F) | (negative ? 0x80 : 0));
  return result;
}

}  // namespace roster
