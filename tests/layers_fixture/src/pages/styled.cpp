// A file of the layer check's fixture that includes the header the build writes for its room.
#include "page_assets.h"
#include "text/short_string.h"
