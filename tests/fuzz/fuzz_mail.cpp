// A pushed mail block stored, then listed, read, marked and deleted.
#include <cstdint>

#include "FuzzFolder.h"
#include "alerts/MailStore.h"

using namespace fw;

// Takes a message through its whole life in the store and traps if a body read back would exceed
// the size limit together with its header.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  alerts::MailStore store(fuzz::FuzzFolder() / "mailbox");
  store.StoreMail(data, size);
  for (const auto& h : store.LoadHeaders()) {
    if (auto mail = store.ReadMail(h.time, h.mailId)) {
      if (mail->body.size() + alerts::mail_layout::kHeaderSize > alerts::kMaxMailSize) __builtin_trap();
    }
    store.MarkRead(h.time, h.mailId);
    // Keeps mail from piling up in the folder that later runs share.
    store.DeleteMail(h.time, h.mailId);
  }
  return 0;
}
