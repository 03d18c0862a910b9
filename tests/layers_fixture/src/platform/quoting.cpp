// A file of the layer check's fixture whose include of the room below it points down.
#include "platform/files/record_file.h"
#include "text/shell_argument.h"
