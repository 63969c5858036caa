// Lookups between the four faces of an enumerated variable's choices (index, value, file text,
// display text), for the front end (display texts, indices) and for the parameter-file writer and
// reader and the text put (file texts).
//
// Names are compared whole and exactly, letter case included. Some answers depend on the node:
//   - the monitor outputs' texts on its command units and model: node 0 takes the drive on the
//     link's units and model as last read, nodes 1-6 their own;
//   - the programmable encoder-output choice ("EncOut" value 14): node 0 offers it when its
//     firmware version text and logic version support "EncOutPPR", nodes 1-6 when the last
//     parameter file read for them carried an "EncOutPPR" line; otherwise it reads "32768";
//   - on node 0 only: fault code 8 names its newer causes on logic 4 and above, the Mitutoyo
//     auxiliary encoder is offered as a choice only by firmware that drives it, and several
//     auxiliary-encoder fault bits at once show all their texts.
// A node outside 0-6 counts as node 0, as everywhere in the per-node configuration.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tamrix/catalogue/enumeration_tables.h"
#include "tamrix/catalogue/node_facts.h"

namespace tamrix {

// Answers of the number lookups besides an index or a value.
inline constexpr int32_t kNotEnumerated = -1;  // the name has no list
inline constexpr int32_t kNoSuchEntry = -2;    // no choice has that value or file text
// What ValueOfIndex answers for an index without a choice. The exported lookup has always
// answered 2 (which is also a valid value) and front ends rely on it.
inline constexpr int32_t kNoSuchIndexAnswer = 2;

// The text a programmable encoder output shows, and is filed as, on a drive that cannot program
// its line count.
inline constexpr std::string_view kFixedEncoderOutputText = "32768";

enum class ListGroup { kPlain, kOperatingMode, kMonitorOutput };

struct FoundList {
  const EnumerationEntry* entries;  // ends with kEndOfList
  ListGroup group;
};

// The monitor-output list (0-15) for command units (0 torque/current, anything else velocity)
// and a model number. A model without a list of its own takes list 0 in torque/current units
// and list 6 in velocity units.
size_t MonitorListFor(int32_t units, int32_t model);

// The list of a name, searching the plain enumerations, then "OpMode", then the monitor outputs
// (their list picked by units and model). None when the name is not enumerated.
std::optional<FoundList> FindEnumeration(std::string_view name, int32_t units, int32_t model);

// Whether firmware of this version drives the Mitutoyo auxiliary encoder: its leading number
// (read as the C library reads a number prefix) is 3.2 or above and the character two places after
// its first "." is 'J' or later.
bool FirmwareDrivesMitutoyo(std::string_view firmwareVersion);

// The lookups on the nodes' present state. Holds nothing but what it reads that state through, so
// it is made where it is needed.
class ValueStrings {
 public:
  explicit ValueStrings(NodeFacts& facts) : facts_(facts) {}

  // The display text of the first choice with this value; none when the name is not enumerated
  // or no choice has it (except the combined auxiliary-encoder faults on node 0).
  std::optional<std::string> DisplayTextOfValue(std::string_view name, int32_t value, int node);
  // The display text of the choice at this index; none as above, and for the Mitutoyo choice on
  // node 0 when the firmware does not drive that encoder.
  std::optional<std::string> DisplayTextOfIndex(std::string_view name, int32_t index, int node);
  // The index of the first choice with this value; kNotEnumerated or kNoSuchEntry.
  int32_t IndexOfValue(std::string_view name, int32_t value, int node);
  // The value of the choice at this index; kNotEnumerated, or kNoSuchIndexAnswer.
  int32_t ValueOfIndex(std::string_view name, int32_t index, int node);

  // The file text of the first choice with this value; none when the name is not enumerated or
  // no choice has it. Points into constant data.
  std::optional<std::string_view> FileTextOfValue(std::string_view name, int32_t value, int node);
  // The value of the first choice whose file text is exactly `text`; kNotEnumerated or
  // kNoSuchEntry. "32768" for "EncOut" is the programmable choice when node 0 could not program
  // the line count (the file may come from such a drive, whichever node reads it).
  int32_t ValueOfFileText(std::string_view name, std::string_view text, int node);

  // Whether the node offers the programmable encoder-output line count.
  bool OffersProgrammableEncoderOutput(int node);

 private:
  std::optional<FoundList> ListFor(std::string_view name, int node);

  NodeFacts& facts_;
};

}  // namespace tamrix
