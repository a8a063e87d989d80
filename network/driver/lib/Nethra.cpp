// The driver library: its exports come from the core it is linked from.
#include <nethra/Nethra.h>
