// A library without either entry point: loaded, then unloaded again.
extern "C" __declspec(dllexport) int notAPackage() { return 1; }
