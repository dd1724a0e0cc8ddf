#include "os/paths.h"
