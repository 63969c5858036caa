/* A client of the installed libraries, in plain C: the catalogue, the versions both libraries
 * report and the macros their headers give for them. The reported version is also pinned as a
 * literal, an oracle independent of the macros. The automation server's header, with the
 * identities the build writes from its IDL, serves a C client too. */
#include <commtamrix.h>
#include <stdio.h>
#include <string.h>
#include <tamrix.h>
#include <tamrixcom.h>

int main(void) {
  char version[TAMRIX_VERSION_TEXT_SIZE] = {0};
  char product[COMMTAMRIX_VERSION_SIZE] = {0};
  char numbers[COMMTAMRIX_VERSION_SIZE] = {0};
  char name[TAMRIX_NAME_SIZE] = {0};
  char message[TAMRIX_MESSAGE_SIZE] = {0};
  DLLVersion_Tamrix(version);
  CommTamrixVersion(product);
  const int32_t count = GetVarNum_Tamrix();
  /* The catalogue names as many variables as it counts, none beyond, and KVP in its place. */
  if (count < 1 || !GetVarName_Tamrix(count, name) || GetVarName_Tamrix(count + 1, name) ||
      !GetVarName_Tamrix(119, name) || strcmp(name, "KVP") != 0) {
    fprintf(stderr, "unexpected catalogue\n");
    return 1;
  }
  /* The version numbers, written as the libraries write them, are the version texts. */
  snprintf(numbers, sizeof numbers, "%d.%02d.%04d", TAMRIX_VERSION_MAJOR, TAMRIX_VERSION_MINOR,
           TAMRIX_VERSION_PATCH);
  if (strcmp(product, TAMRIX_VERSION_STRING) != 0 || strcmp(numbers, TAMRIX_VERSION_STRING) != 0) {
    fprintf(stderr, "product version %s, numbers %s, macro %s\n", product, numbers,
            TAMRIX_VERSION_STRING);
    return 1;
  }
  ErrorMessage_Tamrix(TAMRIX_STATUS(TAMRIX_CONTEXT_READ_FILE, 3, TAMRIX_ERR_WRONG_FILE_FORMAT),
                      message);
  if (strcmp(message, "Wrong file format when reading file at No.3 variable") != 0) {
    fprintf(stderr, "unexpected message: %s\n", message);
    return 1;
  }
  /* The class's identity, which clients and registrations hold for good. */
  if (CLSID_Tamrix.Data1 != 0xB6D6B754u || CLSID_Tamrix.Data4[7] != 0x9B ||
      strcmp(TAMRIXCOM_PROGID, "TamrixCom.Tamrix") != 0) {
    fprintf(stderr, "unexpected class identity\n");
    return 1;
  }
  printf("%s, %d variables\n", version, count);
  return strcmp(version, TAMRIX_VERSION_STRING " and " TAMRIX_LIBRARY_VERSION_STRING) == 0 &&
                 strcmp(version, "1.00.0000 and 1.60.0000") == 0
             ? 0
             : 1;
}
