// The value of the /N: option: the new-since key YY/MM/DD of each accepted form of date, or, for
// any other value, the key that the characters at fixed places of the parameter make, with a
// warning line saying so.
#pragma once

#include <string>
#include <string_view>

#include "board/civil_date.h"

namespace roster {

struct NewSinceSetting {
  std::string Key;  // what NewSince becomes
  // What a warning on standard error says of the value, after where it came from; empty when the
  // value is a good date.
  std::string Warning;
};

// The setting for a parameter that holds /N: or /n:, read on the day `today`. The value starts at
// the parameter's fourth character. Accepted, when its digits make a real date:
//   MM/DD/YY     a year of 69 to 99 is 19xx, 00 to 68 is 20xx
//   MM/DD/YYYY   only the last two digits of the year are kept
//   YYYY-MM-DD   likewise
//   -DAYS        1 to 4 digits: that many days before today (-0 is today)
// A four-digit year outside 1969 to 2068 (or a day counted back to one) still gives its key, with a
// warning that the key stands for another century. Any other value gives characters 10 and 11 of
// the parameter, "/" and characters 4 to 8 (characters 12 and 13 for the year when characters 10
// to 13 are digits), with a warning that names the value and the accepted forms.
// Never fails: every parameter gives a key.
NewSinceSetting ReadNewSince(std::string_view parameter, const CivilDate& today);

}  // namespace roster
