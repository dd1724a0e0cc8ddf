#include "os/network.h"
