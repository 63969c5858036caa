// A library that needs another (planted_dependency) and is loaded by its full path.
extern "C" __declspec(dllimport) int PlantedDependencyMark();
extern "C" __declspec(dllexport) int DependentLibraryMark() { return PlantedDependencyMark() + 1; }
