// A library that another one needs, put where a program's current directory is: the loader must
// not take it from there.
extern "C" __declspec(dllexport) int PlantedDependencyMark() { return 7; }
