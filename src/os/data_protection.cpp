#include "os/data_protection.h"
