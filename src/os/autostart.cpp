#include "os/autostart.h"
