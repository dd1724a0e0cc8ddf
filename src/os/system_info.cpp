#include "os/system_info.h"
