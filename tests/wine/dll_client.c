/* A Windows front end in miniature: it loads Tamrix.dll at run time, as a separately written front
 * end does, finds the exports by their plain names and calls them through stdcall function
 * pointers of its own declaring. The operations come from the command line, one after another,
 * and each prints one line with its status (and value), for the test to compare:
 *   serial PORT           UsePort(PORT, 19200, 1, ...)          -> "serial STATUS"
 *   network NODE CTRL GEN UsePort(0, 19200, 2, NODE, CTRL, &GEN) -> "network STATUS GENERATION"
 *   get NAME              GetVariableOnline_Tamrix               -> "get NAME STATUS VALUE"
 *   put NAME VALUE        PutVariableOnline_Tamrix               -> "put NAME STATUS"
 *   close                 ClosePort                              -> "close STATUS"
 *   message STATUS        ErrorMessage_Tamrix                    -> "message TEXT"
 *   again OPERATION...    the rest in a second process of this program, while this one keeps
 *                         its link; its lines follow, each after "again "
 * A value is printed with six decimals, so that it compares as text. Exit status: 0 when every
 * operation could be called, 1 for a missing DLL or export, 2 for a command line it cannot read. */
#include <windows.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef int32_t(__stdcall* UsePortFn)(int32_t port, int32_t baud, int32_t type, int32_t nodeNumber,
                                      int32_t controller, int32_t* ringlinkVersion);
typedef int32_t(__stdcall* GetVariableOnlineFn)(const char* name, double* value);
typedef int32_t(__stdcall* PutVariableOnlineFn)(const char* name, double value);
typedef int32_t(__stdcall* ClosePortFn)(void);
typedef void(__stdcall* ErrorMessageFn)(int32_t status, char* text);

/* The message buffer's size that the library's header names; a front end sizes it the same. */
enum { kMessageSize = 120, kBaud = 19200, kSerialLink = 1, kNetworkLink = 2 };

struct Library {
  UsePortFn usePort;
  GetVariableOnlineFn getVariableOnline;
  PutVariableOnlineFn putVariableOnline;
  ClosePortFn closePort;
  ErrorMessageFn errorMessage;
};

static FARPROC Find(HMODULE module, const char* name) {
  FARPROC function = GetProcAddress(module, name);
  if (function == NULL) fprintf(stderr, "dll_client: Tamrix.dll has no export %s\n", name);
  return function;
}

static int Load(struct Library* library) {
  HMODULE module = LoadLibraryA("Tamrix.dll");
  if (module == NULL) {
    fprintf(stderr, "dll_client: cannot load Tamrix.dll (error %lu)\n", GetLastError());
    return 0;
  }
  /* A function pointer is converted through a plain one, as GetProcAddress's callers must. */
  library->usePort = (UsePortFn)(void (*)(void))Find(module, "UsePort");
  library->getVariableOnline =
      (GetVariableOnlineFn)(void (*)(void))Find(module, "GetVariableOnline_Tamrix");
  library->putVariableOnline =
      (PutVariableOnlineFn)(void (*)(void))Find(module, "PutVariableOnline_Tamrix");
  library->closePort = (ClosePortFn)(void (*)(void))Find(module, "ClosePort");
  library->errorMessage = (ErrorMessageFn)(void (*)(void))Find(module, "ErrorMessage_Tamrix");
  return library->usePort && library->getVariableOnline && library->putVariableOnline &&
         library->closePort && library->errorMessage;
}

/* A whole decimal number in `text`, else 0 with *ok cleared. */
static int32_t Number(const char* text, int* ok) {
  char* end = NULL;
  const long value = strtol(text, &end, 10);
  if (end == text || *end != '\0') *ok = 0;
  return (int32_t)value;
}

/* Runs the operations from argv[first] in a child process of this program and prints its lines,
 * each after "again ". Returns 0, or the child's failure. */
static int Again(int argc, char** argv, int first) {
  char command[2048];
  size_t length = (size_t)snprintf(command, sizeof command, "\"%s\"", argv[0]);
  for (int i = first; i < argc && length < sizeof command; ++i) {
    length += (size_t)snprintf(command + length, sizeof command - length, " %s", argv[i]);
  }
  if (length >= sizeof command) return 2;
  fflush(stdout);
  FILE* child = _popen(command, "r");
  if (child == NULL) return 1;
  char line[512];
  while (fgets(line, sizeof line, child) != NULL) printf("again %s", line);
  return _pclose(child);
}

int main(int argc, char** argv) {
  struct Library library;
  if (!Load(&library)) return 1;
  for (int i = 1; i < argc; ++i) {
    const char* operation = argv[i];
    const int left = argc - i - 1;
    int ok = 1;
    if (strcmp(operation, "serial") == 0 && left >= 1) {
      const int32_t port = Number(argv[++i], &ok);
      if (ok) printf("serial %d\n", (int)library.usePort(port, kBaud, kSerialLink, 0, 0, NULL));
    } else if (strcmp(operation, "network") == 0 && left >= 3) {
      const int32_t node = Number(argv[++i], &ok);
      const int32_t controller = Number(argv[++i], &ok);
      int32_t generation = Number(argv[++i], &ok);
      if (ok) {
        const int32_t status =
            library.usePort(0, kBaud, kNetworkLink, node, controller, &generation);
        printf("network %d %d\n", (int)status, (int)generation);
      }
    } else if (strcmp(operation, "get") == 0 && left >= 1) {
      const char* name = argv[++i];
      double value = -1.0;
      const int32_t status = library.getVariableOnline(name, &value);
      printf("get %s %d %.6f\n", name, (int)status, value);
    } else if (strcmp(operation, "put") == 0 && left >= 2) {
      const char* name = argv[++i];
      char* end = NULL;
      const double value = strtod(argv[++i], &end);
      ok = *end == '\0';
      if (ok) printf("put %s %d\n", name, (int)library.putVariableOnline(name, value));
    } else if (strcmp(operation, "close") == 0) {
      printf("close %d\n", (int)library.closePort());
    } else if (strcmp(operation, "message") == 0 && left >= 1) {
      const int32_t status = Number(argv[++i], &ok);
      char text[kMessageSize];
      memset(text, 'x', sizeof text);
      text[kMessageSize - 1] = '\0';
      if (ok) {
        library.errorMessage(status, text);
        printf("message %s\n", text);
      }
    } else if (strcmp(operation, "again") == 0 && left >= 1) {
      const int status = Again(argc, argv, i + 1);
      if (status != 0) return status;
      break;
    } else {
      ok = 0;
    }
    if (!ok) {
      fprintf(stderr, "dll_client: cannot read the operation at \"%s\"\n", operation);
      return 2;
    }
  }
  return 0;
}
