// The program's entry: starts the console and makes one run with the command line's arguments, a
// run that as root in another user's board directory becomes that user.
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "run/driver.h"

int main(int argc, char** argv) {
  platform::StartConsole();
  std::vector<std::string> parameters(argv + 1, argv + argc);
  return roster::RunRoster(parameters, roster::IdentityChange::BoardOwner);
}
