// The program's self-update.
#pragma once

// Checks for a newer version on a worker thread and returns at once; manual
// is true when the user asked for the check.
void StartUpdateCheck(bool manual);
