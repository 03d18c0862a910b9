// A file of the layer check's fixture in a folder of its room that includes a room above its own.
#include "options/options.h"
#include "platform/console/console.h"
