// The conversions of a Real6 file size: the text the lists and pages show, its exact value for
// sums, and the six bytes of a value for building boards. Any six bytes have a value: nothing
// here fails.
#pragma once

#include <string>

#include "board/records.h"

namespace roster {

// The value as a whole number, right-aligned in width columns (a longer text is written whole).
std::string Real6ToText(const Real6& value, int width);

// The same conversion formed in place, without the width: the text written into text, its
// length returned.
constexpr int Real6TextCapacity = 48;
int Real6ToTextInPlace(const Real6& value, char (&text)[Real6TextCapacity]);

// The value as a double, exactly (a Real6 has 40 significant bits and a smaller exponent range).
double Real6ToDouble(const Real6& value);

// The Real6 nearest to value (exact for every whole number up to 2^40 - 1). Used to build boards.
Real6 Real6FromDouble(double value);

}  // namespace roster
