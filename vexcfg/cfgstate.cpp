#include "vexcfg/cfgstate.h"

namespace vexcfg {

liner::ConfigRecord Config;
char LastKey = 0;

} // namespace vexcfg
