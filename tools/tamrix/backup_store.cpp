#include "backup_store.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <tuple>

#include "platform/environment.h"
#include "platform/file_names.h"

namespace tamrix_cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUnknownSerial = "unknown";

bool Given(const std::optional<std::string>& value) { return value && !value->empty(); }

const char* Extension(BackupKind kind) { return kind == BackupKind::kMotorDatabase ? ".mdb" : ".txt"; }

// 20270103T140915.123Z: eight digits, T, six digits, a point, three digits, Z.
bool IsTimeInFileName(const std::string& time) {
  static constexpr std::string_view kForm = "00000000T000000.000Z";
  if (time.size() != kForm.size()) return false;
  for (size_t i = 0; i < kForm.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(time[i])) != 0;
    if (kForm[i] == '0' ? !digit : time[i] != kForm[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> BackupFolderFor(const StateEnvironment& environment, bool windows) {
  if (windows) {
    if (!Given(environment.localAppData)) return std::nullopt;
    return *environment.localAppData + "\\tamrix\\backups";
  }
  // A relative XDG_STATE_HOME is to be ignored, as the base directory rules say.
  if (Given(environment.xdgStateHome) && environment.xdgStateHome->front() == '/') {
    return *environment.xdgStateHome + "/tamrix/backups";
  }
  if (!Given(environment.home)) return std::nullopt;
  return *environment.home + "/.local/state/tamrix/backups";
}

std::optional<std::string> BackupFolder() {
  const StateEnvironment environment{platform::EnvironmentValue("XDG_STATE_HOME"),
                                     platform::EnvironmentValue("HOME"),
                                     platform::EnvironmentValue("LOCALAPPDATA")};
#ifdef _WIN32
  return BackupFolderFor(environment, true);
#else
  return BackupFolderFor(environment, false);
#endif
}

const char* BackupFolderVariable() {
#ifdef _WIN32
  return "LOCALAPPDATA";
#else
  return "XDG_STATE_HOME (or HOME)";
#endif
}

const char* KindWord(BackupKind kind) {
  switch (kind) {
    case BackupKind::kUserSet: return "user";
    case BackupKind::kManufacturerSet: return "mfg";
    case BackupKind::kMotorDatabase: return "motor";
  }
  return "";
}

const char* KindText(BackupKind kind) {
  switch (kind) {
    case BackupKind::kUserSet: return "the user set";
    case BackupKind::kManufacturerSet: return "the manufacturer set";
    case BackupKind::kMotorDatabase: return "the motor database";
  }
  return "";
}

std::string SerialInFileName(const std::string& serial) {
  std::string name;
  for (const char c : serial) {
    const bool kept = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.';
    name.push_back(kept ? c : '-');
  }
  // A name of points alone would read as the folder itself or its parent.
  if (name.find_first_not_of('.') == std::string::npos) return kUnknownSerial;
  return name;
}

std::string TimeInFileName(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                time.time_since_epoch()).count() % 1000;
  std::tm utc{};
#ifdef _WIN32
  gmtime_s(&utc, &seconds);
#else
  gmtime_r(&seconds, &utc);
#endif
  char text[80];  // room for any int the fields could hold
  std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(milliseconds < 0 ? milliseconds + 1000 : milliseconds));
  return text;
}

std::string BackupFileName(const std::string& serial, const std::string& time, BackupKind kind) {
  return SerialInFileName(serial) + "_" + time + "_" + KindWord(kind) + Extension(kind);
}

std::optional<Backup> ParseBackupFileName(const std::string& path) {
  const std::string file(platform::FileNameOf(path));
  const size_t first = file.find('_');
  const size_t second = first == std::string::npos ? first : file.find('_', first + 1);
  if (second == std::string::npos) return std::nullopt;
  Backup backup{path, file, file.substr(0, first), file.substr(first + 1, second - first - 1)};
  if (backup.serial.empty() || SerialInFileName(backup.serial) != backup.serial ||
      !IsTimeInFileName(backup.time)) {
    return std::nullopt;
  }
  const std::string rest = file.substr(second + 1);
  for (const BackupKind kind :
       {BackupKind::kUserSet, BackupKind::kManufacturerSet, BackupKind::kMotorDatabase}) {
    if (rest == std::string(KindWord(kind)) + Extension(kind)) {
      backup.kind = kind;
      return backup;
    }
  }
  return std::nullopt;
}

std::string ShownTime(const std::string& time) {
  if (!IsTimeInFileName(time)) return time;
  return time.substr(0, 4) + "-" + time.substr(4, 2) + "-" + time.substr(6, 2) + " " +
         time.substr(9, 2) + ":" + time.substr(11, 2) + ":" + time.substr(13, 2) + " UTC";
}

std::vector<Backup> ListBackups(const std::string& folder) {
  std::vector<Backup> backups;
  std::error_code error;
  for (fs::directory_iterator entry(fs::path(folder), error), end; !error && entry != end;
       entry.increment(error)) {
    std::error_code kindError;
    if (!entry->is_regular_file(kindError)) continue;
    const std::string file = entry->path().filename().string();
    if (std::optional<Backup> backup = ParseBackupFileName(file)) {
      backup->path = entry->path().string();
      backups.push_back(std::move(*backup));
    }
  }
  std::sort(backups.begin(), backups.end(), [](const Backup& a, const Backup& b) {
    return std::tie(a.serial, b.time, a.file) < std::tie(b.serial, a.time, b.file);
  });
  return backups;
}

std::vector<std::string> PruneBackups(const std::string& folder, const std::string& serial,
                                      BackupKind kind, size_t keep, const std::string& spare) {
  const std::string drive = SerialInFileName(serial);
  std::error_code error;
  const fs::path spared = spare.empty() ? fs::path() : fs::weakly_canonical(spare, error);
  std::vector<std::string> kept;
  size_t newer = 0;
  for (const Backup& backup : ListBackups(folder)) {
    if (backup.serial != drive || backup.kind != kind || newer++ < keep) continue;
    if (!spare.empty() && fs::weakly_canonical(backup.path, error) == spared) continue;
    if (!fs::remove(backup.path, error) || error) kept.push_back(backup.path);
  }
  return kept;
}

}  // namespace tamrix_cli
