// The one place that plugs the program's higher subsystems into the slots
// the lower ones own. The entry calls it first, before any thread starts
// (the start-up report, the USB scan, the readers), so an early key press or
// audio report is never dropped; tests that run the real shell call it too,
// then install their twins over it.
#pragma once

void InstallProgramSeams();
