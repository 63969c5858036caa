// A recording stand-in for the network library, built as each generation's file: it notes every
// call with its arguments, answers with results the test chose, and identifies its node as the
// test says. Tests reach its controls through the same loaded file.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "xql.h"

// On Windows the definition file the build writes names the exports, as the real library's have
// them (the stdcall functions decorated); on Linux the default visibility does.
#ifdef _WIN32
#define FAKE_API extern "C"
#else
#define FAKE_API extern "C" __attribute__((visibility("default")))
#endif

namespace {

struct Fake {
  std::string log;
  std::map<std::string, int32_t> results;
  uint32_t identityLow = 0x0030;
  uint32_t identityHigh = 0x0003;
  uint32_t readValue = 0x5A;
  int control = 0;
  int node = 0;
  int network = 0;
};

Fake& State() {
  static Fake fake;
  return fake;
}

int32_t Result(const char* function) {
  const auto it = State().results.find(function);
  return it == State().results.end() ? 0 : it->second;
}

void Note(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Note(const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  State().log += line;
  State().log += '\n';
}

const char* Handle(const void* handle) {
  if (handle == &State().control) return "control";
  if (handle == &State().node) return "node";
  if (handle == &State().network) return "network";
  return handle == nullptr ? "null" : "other";
}

int32_t Command(const char* function, void* node, int32_t* c, uint32_t* response) {
  Note("%s(%s,{%d,%d,%d,%d,0x%X,%d})", function, Handle(node), c[0], c[1], c[2], c[3], c[4], c[5]);
  if (c[0] == 8) *response = c[4] == 0xC0400 ? State().identityLow : State().identityHigh;
  if (c[0] == 0 && c[3] == 0) *response = State().readValue;
  return Result(function);
}

}  // namespace

FAKE_API void FakeXqlReset() { State() = Fake{}; }
FAKE_API void FakeXqlSetResult(const char* function, int32_t result) {
  State().results[function] = result;
}
FAKE_API void FakeXqlSetIdentity(uint32_t low, uint32_t high) {
  State().identityLow = low;
  State().identityHigh = high;
}
FAKE_API const char* FakeXqlLog() { return State().log.c_str(); }

FAKE_API int32_t XQL_CALL xqlControlValidate(void* control) {
  Note("xqlControlValidate(%s)", Handle(control));
  return Result("xqlControlValidate");
}
FAKE_API int32_t XQL_CALL xqlControlDelete(void* control) {
  Note("xqlControlDelete(%s)", Handle(control));
  return Result("xqlControlDelete");
}
#ifndef FAKE_XQL_WITHOUT_MESSAGE
FAKE_API int32_t XQL_CALL xqlMessage(int32_t, char*) { return 0; }
#endif

#ifdef FAKE_XQL_V3
FAKE_API void* XQL_CALL xqlControlCreate(int32_t type, XqlControlAddress* address) {
  Note("xqlControlCreate(%d,%d,%s,%d)", type, address->number,
       address->text ? address->text : "null", address->port);
  return &State().control;
}
FAKE_API int32_t XQL_CALL xqlControlInitMethod(void* control, const char* method) {
  Note("xqlControlInitMethod(%s,%s)", Handle(control), method);
  return Result("xqlControlInitMethod");
}
FAKE_API void* XQL_CALL vrnRlNodeCreate(void* control, int32_t node) {
  Note("vrnRlNodeCreate(%s,%d)", Handle(control), node);
  return &State().node;
}
FAKE_API int32_t XQL_CALL vrnRlNodeValidate(void* node) {
  Note("vrnRlNodeValidate(%s)", Handle(node));
  return Result("vrnRlNodeValidate");
}
FAKE_API int32_t XQL_CALL vrnRlNodeCommand(void* node, int32_t* command, uint32_t* response) {
  return Command("vrnRlNodeCommand", node, command, response);
}
FAKE_API int32_t XQL_CALL vrnRlNodeDelete(void* node) {
  Note("vrnRlNodeDelete(%s)", Handle(node));
  return Result("vrnRlNodeDelete");
}
#else
FAKE_API int32_t xqlControlCreateVerify(void** control, int32_t type, XqlControlAddress* address,
                                        int32_t a, int32_t b, const char* version, int32_t c) {
  Note("xqlControlCreateVerify(%d,%d,%s,%d,%d,%d,%s,%d)", type, address->number,
       address->text ? address->text : "null", address->port, a, b, version, c);
  *control = &State().control;
  return Result("xqlControlCreateVerify");
}
FAKE_API int32_t XQL_CALL xqlRinglinkCreate(void** network, void* control, int32_t flags) {
  Note("xqlRinglinkCreate(%s,%d)", Handle(control), flags);
  *network = &State().network;
  return Result("xqlRinglinkCreate");
}
FAKE_API int32_t XQL_CALL xqlRlNodeCreate(void** node, void* network, int32_t number) {
  Note("xqlRlNodeCreate(%s,%d)", Handle(network), number);
  *node = &State().node;
  return Result("xqlRlNodeCreate");
}
FAKE_API int32_t XQL_CALL xqlRlNodeCommand(void* node, int32_t* command, uint32_t* response) {
  return Command("xqlRlNodeCommand", node, command, response);
}
FAKE_API int32_t XQL_CALL xqlRlNodeValidate(void* node) {
  Note("xqlRlNodeValidate(%s)", Handle(node));
  return Result("xqlRlNodeValidate");
}
FAKE_API int32_t XQL_CALL xqlRlNodeDelete(void* node) {
  Note("xqlRlNodeDelete(%s)", Handle(node));
  return Result("xqlRlNodeDelete");
}
FAKE_API int32_t XQL_CALL xqlRinglinkDelete(void* network) {
  Note("xqlRinglinkDelete(%s)", Handle(network));
  return Result("xqlRinglinkDelete");
}
#endif
