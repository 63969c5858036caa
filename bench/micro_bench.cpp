// bench-micro: what the library's own work costs beside the line, with Google Benchmark. Each
// benchmark works through the first N of the drive's variables (N from 1 to all of them), so the
// figures show how the cost grows with the number of variables; one register exchange on a real
// line at 19200 baud takes at least 1.72 ms, and every figure here should be far below that.
//
// Everything runs on offline node 1, prepared as an M7Q-A with logic version 3, so nothing waits
// for a drive.
#include <benchmark/benchmark.h>
#include <tamrix.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <algorithm>
#include <string>
#include <vector>

#include "tamrix/access/parameter_files.h"
#include "tamrix/catalogue/variable_definition.h"
#include "tamrix/library.h"

namespace {

constexpr int kNode = 1;
constexpr int32_t kModel = 30;  // M7Q-A
constexpr int32_t kTorque = 0;

std::vector<std::string> AllNames() {
  std::vector<std::string> names;
  for (int32_t position = 1; position <= GetVarNum_Tamrix(); ++position) {
    char name[TAMRIX_NAME_SIZE] = {};
    if (GetVarName_Tamrix(position, name)) names.emplace_back(name);
  }
  return names;
}

void PrepareOfflineNode() {
  static bool prepared = false;
  if (prepared) return;
  SetupOfflineNode_Tamrix(kNode);
  SetNode_Tamrix(kNode);
  SetModel_Tamrix(kModel);
  SetOpMode_Tamrix(kTorque);
  prepared = true;
}

// The variables a front end can take as engineering values offline, with their values.
struct Convertible {
  std::string name;
  double value;
};

const std::vector<Convertible>& ConvertibleVariables() {
  static const std::vector<Convertible> variables = [] {
    PrepareOfflineNode();
    std::vector<Convertible> found;
    for (const std::string& name : AllNames()) {
      double value = 0;
      if (GetVariable_Tamrix(name.c_str(), &value) == 1 &&
          PutVariable_Tamrix(name.c_str(), value) == 1) {
        found.push_back({name, value});
      }
    }
    return found;
  }();
  return variables;
}

struct Enumerated {
  std::string name;
  int32_t value;
};

// One value of every variable that has texts for its values.
const std::vector<Enumerated>& EnumeratedVariables() {
  static const std::vector<Enumerated> variables = [] {
    std::vector<Enumerated> found;
    for (const std::string& name : AllNames()) {
      char text[TAMRIX_COMBINED_FAULTS_SIZE] = {};
      const int32_t value = GetIdxVal_Tamrix(name.c_str(), 0, nullptr);  // -1: no choices
      if (value >= 0 && GetValStr_Tamrix(name.c_str(), value, text)) {
        found.push_back({name, value});
      }
    }
    return found;
  }();
  return variables;
}

size_t Count(const benchmark::State& state, size_t available) {
  return std::min(static_cast<size_t>(state.range(0)), available);
}

void CatalogueLookup(benchmark::State& state) {
  static const std::vector<std::string> names = AllNames();
  const size_t n = Count(state, names.size());
  char canonical[TAMRIX_NAME_SIZE] = {};
  for (auto _ : state) {
    for (size_t i = 0; i < n; ++i) {
      benchmark::DoNotOptimize(GetStdVarName_Tamrix(names[i].c_str(), canonical));
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
  state.counters["variables"] = double(n);
}

void RawToEngineering(benchmark::State& state) {
  const auto& variables = ConvertibleVariables();
  const size_t n = Count(state, variables.size());
  double value = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < n; ++i) {
      benchmark::DoNotOptimize(GetVariable_Tamrix(variables[i].name.c_str(), &value));
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
  state.counters["variables"] = double(n);
}

void EngineeringToRaw(benchmark::State& state) {
  const auto& variables = ConvertibleVariables();
  const size_t n = Count(state, variables.size());
  for (auto _ : state) {
    for (size_t i = 0; i < n; ++i) {
      benchmark::DoNotOptimize(PutVariable_Tamrix(variables[i].name.c_str(), variables[i].value));
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
  state.counters["variables"] = double(n);
}

void ValueStrings(benchmark::State& state) {
  const auto& variables = EnumeratedVariables();
  const size_t n = Count(state, variables.size());
  char text[TAMRIX_COMBINED_FAULTS_SIZE] = {};
  int32_t index = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < n; ++i) {
      benchmark::DoNotOptimize(GetValStr_Tamrix(variables[i].name.c_str(), variables[i].value, text));
      benchmark::DoNotOptimize(GetValIdx_Tamrix(variables[i].name.c_str(), variables[i].value, &index));
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
  state.counters["variables"] = double(n);
}

std::string ScratchFile(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir != nullptr && *dir ? dir : "/tmp") + "/bench-micro-" +
         std::to_string(getpid()) + "-" + name;
}

// The catalogue's records, in order: a parameter file of the first N of them.
std::vector<const tamrix::VariableDefinition*> FirstRecords(size_t n) {
  PrepareOfflineNode();
  const auto& catalogue = tamrix::Library().catalogue;
  std::vector<const tamrix::VariableDefinition*> records;
  for (int position = 1; position <= catalogue.VariableCount() && records.size() < n; ++position) {
    records.push_back(catalogue.at(position));
  }
  return records;
}

int32_t WriteFirst(const std::string& path, const std::vector<const tamrix::VariableDefinition*>& records) {
  return tamrix::Library().files.WriteFile(path, records, tamrix::FileKind::kUser, kModel, kTorque,
                                           1, 0, kNode);
}

// The records a parameter file can carry: the writer refuses the few whose values have no text
// form.
const std::vector<const tamrix::VariableDefinition*>& WritableRecords() {
  static const std::vector<const tamrix::VariableDefinition*> writable = [] {
    const std::string path = ScratchFile("probe.txt");
    std::vector<const tamrix::VariableDefinition*> found;
    for (const auto* record : FirstRecords(1000)) {
      if (WriteFirst(path, {record}) >= tamrix::kWriteDone) found.push_back(record);
    }
    std::remove(path.c_str());
    return found;
  }();
  return writable;
}

// Wall time includes making the file durable (written to a temporary, synced, renamed over the
// old one, directory synced); CPU time is the library's own.
void ParameterFileWrite(benchmark::State& state) {
  const auto& writable = WritableRecords();
  const size_t n = Count(state, writable.size());
  const std::vector<const tamrix::VariableDefinition*> records(
      writable.begin(), writable.begin() + static_cast<std::ptrdiff_t>(n));
  const std::string path = ScratchFile("write.txt");
  for (auto _ : state) benchmark::DoNotOptimize(WriteFirst(path, records));
  std::remove(path.c_str());
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(records.size()));
  state.counters["variables"] = double(records.size());
}

// The records a file can carry back into a node (a reader takes at most 150 lines, and takes no
// value for read-only composites).
std::vector<const tamrix::VariableDefinition*> ReadableRecords() {
  static const std::vector<const tamrix::VariableDefinition*> readable = [] {
    const std::string path = ScratchFile("probe.txt");
    std::vector<const tamrix::VariableDefinition*> found;
    for (const auto* record : WritableRecords()) {
      tamrix::AppliedHeader applied;
      if (WriteFirst(path, {record}) >= tamrix::kWriteDone &&
          tamrix::Library().files.ReadFile(path, tamrix::FileKind::kUser, true, kNode, applied) ==
              tamrix::kReadDone) {
        found.push_back(record);
      }
      if (found.size() == 150) break;
    }
    std::remove(path.c_str());
    return found;
  }();
  return readable;
}

void ParameterFileRead(benchmark::State& state) {
  const auto& readable = ReadableRecords();
  const size_t n = Count(state, readable.size());
  const std::string path = ScratchFile("read.txt");
  WriteFirst(path, {readable.begin(), readable.begin() + static_cast<std::ptrdiff_t>(n)});
  tamrix::AppliedHeader applied;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        tamrix::Library().files.ReadFile(path, tamrix::FileKind::kUser, true, kNode, applied));
  }
  std::remove(path.c_str());
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
  state.counters["variables"] = double(n);
}

void AllVariables(benchmark::internal::Benchmark* b) {
  for (int n : {1, 10, 40, 80, static_cast<int>(tamrix::kVariableCount)}) b->Arg(n);
  b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(CatalogueLookup)->Apply(AllVariables);
BENCHMARK(RawToEngineering)->Apply(AllVariables);
BENCHMARK(EngineeringToRaw)->Apply(AllVariables);
BENCHMARK(ValueStrings)->Apply(AllVariables);
BENCHMARK(ParameterFileWrite)->Apply(AllVariables);
BENCHMARK(ParameterFileRead)->Apply(AllVariables);

BENCHMARK_MAIN();
