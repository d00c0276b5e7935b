// Hooks for tests only: the engine is one process-wide instance, so tests
// need a way back to the just-loaded state, and a way to pretend to be any
// processor so every kernel family is exercised on any machine.
#pragma once

namespace mpeg2 {

// Frees the stores and returns every module state to its start-up value
// (as if the process had just loaded the engine).
void resetEngineForTesting();
// Makes detectCpuLevel report this level (0-3) and sets it at once; -1
// returns to the real processor. Callers re-run the kernel selections.
void forceCpuLevelForTesting(int level);

}  // namespace mpeg2
