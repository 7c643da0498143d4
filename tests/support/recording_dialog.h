// A recording stand-in for the file dialog classes, registered in place of
// the toolkit's: every call is logged as one line of text, and what the
// "user" does (confirm, cancel, pick) comes from a script.
#pragma once

#include <string>
#include <vector>

#include "platform/file_dialog.h"

namespace dialog_test {

struct script_t {
  HRESULT show = S_OK;             // what Show answers
  HRESULT get_result = S_OK;       // what GetResult answers
  HRESULT display_name = S_OK;     // what the item's GetDisplayName answers
  std::wstring name = L"/chosen/file.txt";
  bool user_picks = false;         // the user chose `pick` in the combo box
  DWORD pick = 0;
  std::string failing_call;        // this method answers E_FAIL
};

script_t& script();
// The calls in order, such as "AddControlItem 2 3 one".
std::vector<std::string>& calls();

// Registers the stand-in for both dialog classes, with a fresh script and
// an empty log; the destructor removes it again.
class recorder_installed {
 public:
  recorder_installed();
  ~recorder_installed();
};

}  // namespace dialog_test
