// A library planted where a program might look for one to load: it has none of the functions a
// real one offers, and loading it leaves a mark, the file named by PLANTED_LIBRARY_MARK, so that a
// test can tell whether, and when, a program loaded it.
#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void LeaveMark() {
  const char* mark = std::getenv("PLANTED_LIBRARY_MARK");
  if (mark == nullptr) return;
  if (std::FILE* file = std::fopen(mark, "w")) std::fclose(file);
}

}  // namespace
