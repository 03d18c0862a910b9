// A file of the layer check's fixture that includes a room above its own.
#include "lists/run_state.h"
#include "text/short_string.h"
