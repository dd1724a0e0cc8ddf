#include "os/ini_file.h"
