// Temporary stand-ins until the modules that own them land; removed at integration.
#include "data/Live.h"

__attribute__((weak)) int updateRealTimePoint() { return 0; }  // data/ (live monitoring)
