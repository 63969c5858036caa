// What our stand-in Ringlink library (xqlvc60.so / xqlvc100.so; on Windows xqlvc60.dll /
// xqlvc100.dll / xqlvc80.dll) and m7q-sim's node server say to each other over TCP. One request,
// one reply, both fixed length, every field a 32-bit little-endian word:
//
//   request, 36 bytes                        reply, 16 bytes
//     0  magic "RLQ1" (0x31514C52)             0  magic "RLA1" (0x31414C52)
//     4  sequence number, chosen by client     4  the request's sequence number
//     8  node number                           8  status (WireStatus below)
//    12  word 1 command                       12  response word (0 unless status is kOk)
//    16  word 2 channel
//    20  word 3 sub-command
//    24  word 4 direction, 0 read, 1 write
//    28  word 5 address
//    32  word 6 data
//
// The server answers requests in the order they came, one at a time per connection. A request that
// does not start with the request magic cannot be resynchronised on, so the server closes that
// connection. The client matches replies by sequence number and drops older ones (a reply that
// came after the client had given up on it); a reply without the reply magic means the stream is
// lost and the client closes the connection.
//
// Commands a node carries (everything else answers kBadCommand):
//   {8, 0, 3, 0, 0xC0400, 0}   identification, first word: a node answers 0x0030
//   {8, 0, 3, 0, 0xC0404, 0}   identification, second word: a node answers 0x0003
//   {0, 0, 0, 0, addr, 0}      read FPGA register addr (0-127): value in the low byte
//   {0, 0, 0, 1, addr, value}  write FPGA register addr (value 0-255): the drive's echo
//   {0, 2, 0, 0, 0, 0}         logic-programming channel: the next byte the drive has sent
//   {0, 2, 0, 1, 0, byte}      logic-programming channel: send one byte to the drive
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ringlink_wire {

inline constexpr uint32_t kRequestMagic = 0x31514C52;  // "RLQ1" as bytes on the wire
inline constexpr uint32_t kReplyMagic = 0x31414C52;    // "RLA1"
inline constexpr size_t kCommandWords = 6;
inline constexpr size_t kRequestBytes = 12 + 4 * kCommandWords;
inline constexpr size_t kReplyBytes = 16;

enum WireStatus : uint32_t {
  kOk = 0,
  kUnknownNode = 1,    // no node of that number on this server
  kNoAnswer = 2,       // the node's drive did not answer (silent, or hung up)
  kBadCommand = 3,     // a command, channel, direction, address or data the node does not carry
  kNothingQueued = 4,  // logic-programming read with no byte waiting from the drive
};

// The identification words and what every node answers to them.
inline constexpr int32_t kIdentifyCommand = 8;
inline constexpr int32_t kIdentifySubCommand = 3;
inline constexpr int32_t kIdentityAddress0 = 0xC0400;
inline constexpr int32_t kIdentityAddress1 = 0xC0404;
inline constexpr uint32_t kIdentity0 = 0x0030;
inline constexpr uint32_t kIdentity1 = 0x0003;

inline constexpr int32_t kRegisterChannel = 0;
inline constexpr int32_t kProgrammingChannel = 2;

struct Request {
  uint32_t sequence = 0;
  int32_t node = 0;
  std::array<int32_t, kCommandWords> words{};
};

struct Reply {
  uint32_t sequence = 0;
  uint32_t status = kOk;
  uint32_t response = 0;
};

inline void PutWord(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline uint32_t GetWord(const uint8_t* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

inline std::array<uint8_t, kRequestBytes> Encode(const Request& request) {
  std::array<uint8_t, kRequestBytes> bytes{};
  PutWord(&bytes[0], kRequestMagic);
  PutWord(&bytes[4], request.sequence);
  PutWord(&bytes[8], static_cast<uint32_t>(request.node));
  for (size_t i = 0; i < kCommandWords; ++i) {
    PutWord(&bytes[12 + 4 * i], static_cast<uint32_t>(request.words[i]));
  }
  return bytes;
}

inline std::array<uint8_t, kReplyBytes> Encode(const Reply& reply) {
  std::array<uint8_t, kReplyBytes> bytes{};
  PutWord(&bytes[0], kReplyMagic);
  PutWord(&bytes[4], reply.sequence);
  PutWord(&bytes[8], reply.status);
  PutWord(&bytes[12], reply.response);
  return bytes;
}

// False when the bytes do not start with the request magic.
inline bool Decode(const uint8_t (&bytes)[kRequestBytes], Request& request) {
  if (GetWord(&bytes[0]) != kRequestMagic) return false;
  request.sequence = GetWord(&bytes[4]);
  request.node = static_cast<int32_t>(GetWord(&bytes[8]));
  for (size_t i = 0; i < kCommandWords; ++i) {
    request.words[i] = static_cast<int32_t>(GetWord(&bytes[12 + 4 * i]));
  }
  return true;
}

// False when the bytes do not start with the reply magic.
inline bool Decode(const uint8_t (&bytes)[kReplyBytes], Reply& reply) {
  if (GetWord(&bytes[0]) != kReplyMagic) return false;
  reply.sequence = GetWord(&bytes[4]);
  reply.status = GetWord(&bytes[8]);
  reply.response = GetWord(&bytes[12]);
  return true;
}

}  // namespace ringlink_wire
