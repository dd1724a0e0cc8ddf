// Not yet built: the self-update. Until it comes, no check is made.
#include "app/update.h"

void StartUpdateCheck(bool) {}
