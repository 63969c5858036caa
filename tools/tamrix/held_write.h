// A write into the drive's NV or EEPROM that an interruption must not cut inside a value.
//
// While a HeldWrite lives, Ctrl-C, SIGTERM and SIGHUP are held (interrupt.h). A parameter set
// written into NV stops at the next boundary between two variables, through the library's NV
// write hook; a write without such boundaries (the motor database) is finished. A second Ctrl-C
// within 2 s stops at the next EEPROM word that ends a value, watched on the serial link's
// frames (on the network link, whose bytes are not traced, at the next variable): the value in
// progress is then written whole, its check not waited for. Either way the tool says which
// variables were written and which not, and exits 130.
//
// A verb that writes NV wraps its library call: HeldWrite held(task, trace); status = call;
// held.Finish(status); then checks the status as usual.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interrupt.h"

namespace tamrix_cli {

// One line for the interruption report about the backup made before the write (its path and how
// to restore it); empty when there is none.
void SetBackupNote(std::string note);

class HeldWrite {
 public:
  // what: the write, as the report names it ("writing the user set to the drive's NV").
  // trace: whether -v/--trace shows the link's bytes, which go on being shown meanwhile.
  // wordStops: the write is a parameter set into NV, whose EEPROM words the link shows, so that
  // a second Ctrl-C can stop it at a word; otherwise the write is always finished.
  HeldWrite(std::string what, bool trace, bool wordStops = true);
  ~HeldWrite();
  HeldWrite(const HeldWrite&) = delete;
  HeldWrite& operator=(const HeldWrite&) = delete;

  // After the library's call returned `status`: when a stop was asked for, a CommandError with
  // exit status 130 and the report; otherwise nothing.
  void Finish(int32_t status);

  // The report of a stopped write, from what the NV write hook was told: `names` the variables of
  // the write in its order, `next` the index of the first one not written (-1: the write never
  // reached its variables), `unchecked` whether that one was written whole without its read-back.
  static std::string Report(const std::string& what, const std::vector<std::string>& names,
                            int32_t next, bool unchecked, int32_t status);

 private:
  std::string what_;
  bool trace_;
  HeldInterruptions held_;
};

}  // namespace tamrix_cli
