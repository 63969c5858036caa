// What a command prints: aligned tables for people, or one JSON document for scripts.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tamrix_cli {

class Table {
 public:
  explicit Table(std::vector<std::string> headings) : headings_(std::move(headings)) {}
  void Add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
  void Print() const;
  // The rows without the headings, indented: a record's fields under its name.
  void PrintRows() const;

 private:
  std::vector<std::string> headings_;
  std::vector<std::vector<std::string>> rows_;
};

// Shows a double the way the drive's parameter files do: without trailing zeros.
std::string FormatNumber(double value);

// Prints a JSON document on standard output.
void PrintJson(const nlohmann::json& document);

}  // namespace tamrix_cli
