// A file of the layer check's fixture above the pages that includes the header the build writes
// for the pages alone.
#include "page_assets.h"
