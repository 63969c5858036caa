#include "output.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace tamrix_cli {

namespace {

std::vector<size_t> Widths(const std::vector<std::vector<std::string>>& rows, size_t columns) {
  std::vector<size_t> widths(columns, 0);
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size() && i < widths.size(); ++i) {
      widths[i] = std::max(widths[i], row[i].size());
    }
  }
  return widths;
}

void PrintRow(const std::vector<std::string>& row, const std::vector<size_t>& widths,
              const std::string& indent) {
  std::string line = indent;
  for (size_t i = 0; i < row.size(); ++i) {
    line += row[i];
    if (i + 1 < row.size()) line += std::string(widths[i] - row[i].size() + 2, ' ');
  }
  std::printf("%s\n", line.c_str());
}

template <class Json>
void WholeNumbersToIntegers(Json& document) {
  constexpr double kExactIntegers = 9007199254740992.0;  // 2^53
  if (document.is_number_float()) {
    const double value = document.template get<double>();
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) <= kExactIntegers) {
      document = static_cast<int64_t>(value);
    }
  } else if (document.is_structured()) {
    for (auto& item : document) WholeNumbersToIntegers(item);
  }
}

}  // namespace

nlohmann::json IntegersAsIntegers(nlohmann::json document) {
  WholeNumbersToIntegers(document);
  return document;
}

nlohmann::ordered_json IntegersAsIntegers(nlohmann::ordered_json document) {
  WholeNumbersToIntegers(document);
  return document;
}

void Table::Print() const {
  std::vector<std::vector<std::string>> all{headings_};
  all.insert(all.end(), rows_.begin(), rows_.end());
  const std::vector<size_t> widths = Widths(all, headings_.size());
  for (const auto& row : all) PrintRow(row, widths, "");
}

void Table::PrintRows() const {
  const std::vector<size_t> widths = Widths(rows_, headings_.size());
  for (const auto& row : rows_) PrintRow(row, widths, "  ");
}

std::string FormatNumber(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  std::string s = text;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

void PrintJson(const nlohmann::json& document) {
  std::printf("%s\n", IntegersAsIntegers(document).dump(2).c_str());
}

void PrintJsonLine(const nlohmann::ordered_json& document) {
  std::printf("%s\n", IntegersAsIntegers(document).dump().c_str());
  std::fflush(stdout);
}

}  // namespace tamrix_cli
