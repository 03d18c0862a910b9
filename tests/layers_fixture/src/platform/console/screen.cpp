// A file of the layer check's fixture in a folder of its room, whose includes of another folder of
// the room, of the room's own top and of the room below point down.
#include "platform/files/record_file.h"
#include "platform/io_result.h"
#include "text/shell_argument.h"
