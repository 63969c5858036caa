/* A client of the installed libraries, in plain C: the catalogue and the link library's version. */
#include <commtamrix.h>
#include <stdio.h>
#include <string.h>
#include <tamrix.h>

int main(void) {
  char version[64] = {0};
  char name[32] = {0};
  DLLVersion_Tamrix(version);
  const int32_t count = GetVarNum_Tamrix();
  /* The catalogue names as many variables as it counts, none beyond, and KVP in its place. */
  if (count < 1 || !GetVarName_Tamrix(count, name) || GetVarName_Tamrix(count + 1, name) ||
      !GetVarName_Tamrix(119, name) || strcmp(name, "KVP") != 0) {
    fprintf(stderr, "unexpected catalogue\n");
    return 1;
  }
  printf("%s, %d variables\n", version, count);
  return strcmp(version, "1.00.0000 and 1.60.0000") == 0 ? 0 : 1;
}
