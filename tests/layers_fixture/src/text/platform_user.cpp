// A file of the layer check's fixture in the lowest room that includes the room above it.
#include "platform/files/record_file.h"
