// The program's self-update.
#pragma once

#include "os/seam.h"

// Checks for a newer version on a worker thread and returns at once; manual
// is true when the user asked for the check.
void StartUpdateCheck(bool manual);

// What StartUpdateCheck runs: not yet built, so the default makes no check.
class IUpdateChecker {
 public:
  virtual ~IUpdateChecker() = default;
  virtual void Start(bool manual) = 0;
};

IUpdateChecker& GetUpdateChecker();
IUpdateChecker* InstallUpdateChecker(IUpdateChecker* checker);
