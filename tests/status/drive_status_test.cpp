// The status table against the public headers it stands on: every error number a header names
// has exactly one entry in the texts, no entry is for a number neither header names, and a name
// both headers give stands for the same number in each.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "status/drive_status.h"

namespace {

// The "#define <prefix>ERR_<name> <number>" lines of a public header, by name.
std::map<std::string, int32_t> NamedErrors(const std::string& header, const std::string& prefix) {
  std::ifstream in(std::string(TAMRIX_PUBLIC_HEADERS) + "/" + header);
  EXPECT_TRUE(in.is_open()) << header;
  const std::regex define("#define " + prefix + "ERR_([A-Z0-9_]+) +([0-9]+)\\b.*");
  std::map<std::string, int32_t> errors;
  std::smatch match;
  for (std::string line; std::getline(in, line);) {
    if (std::regex_match(line, match, define)) errors[match[1]] = std::stoi(match[2]);
  }
  return errors;
}

int EntriesFor(int32_t error) {
  int entries = 0;
  for (const auto& entry : drive_status::kErrorTexts) entries += entry.error == error ? 1 : 0;
  return entries;
}

TEST(DriveStatusTest, TextsHaveOneEntryForEachNumberTheHeadersName) {
  const auto link = NamedErrors("commtamrix_status.h", "COMMTAMRIX_");
  const auto library = NamedErrors("tamrix.h", "TAMRIX_");
  ASSERT_EQ(link.size(), 19u);
  ASSERT_EQ(library.size(), 47u);
  std::set<int32_t> named;
  for (const auto* errors : {&link, &library}) {
    for (const auto& [name, number] : *errors) {
      SCOPED_TRACE(name);
      EXPECT_EQ(EntriesFor(number), 1);
      named.insert(number);
    }
  }
  for (const auto& entry : drive_status::kErrorTexts) {
    EXPECT_EQ(named.count(entry.error), 1u) << entry.error << " has a text but no name";
  }
  for (const auto& [name, number] : link) {
    if (library.count(name) != 0) {
      EXPECT_EQ(library.at(name), number) << name;
    }
  }
}

}  // namespace
