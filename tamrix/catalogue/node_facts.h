// What the catalogue's rules (value strings, the enabling rules) read of a node: the drive on the
// link for node 0, the node's offline copy and stored configuration for nodes 1-6. The catalogue
// knows variables, not registers or links; the access layer answers these questions for it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tamrix {

class DriveConfiguration;

class NodeFacts {
 public:
  virtual ~NodeFacts() = default;

  // The type of the link the drive is on (1 serial, 2 network, 0 none).
  virtual int32_t LinkType() = 0;
  // Each node's stored configuration; node 0's model and units as last taken from the drive.
  virtual DriveConfiguration& Configuration() = 0;
  // The firmware version text last read from a drive ("3.2A").
  virtual const std::string& FirmwareVersion() = 0;

  // A register's raw value, read from the drive on the link.
  virtual int32_t LiveRaw(std::string_view name, int32_t& raw) = 0;
  // A register's raw value in a node's offline copy (0-6).
  virtual int32_t NodeRaw(std::string_view name, int node, int32_t& raw) = 0;
  // A variable's value as the user sees it (composites decoded), read from the drive on the link.
  virtual int32_t LiveValue(std::string_view name, double& value) = 0;
  // The same, from a node's offline copy.
  virtual int32_t NodeValue(std::string_view name, int node, double& value) = 0;
  // Whether the node runs logic 4 or above (node 0: read from the drive; a failed read: false).
  virtual bool IsLogic4(int node) = 0;
};

}  // namespace tamrix
