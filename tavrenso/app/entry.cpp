/*
 * Turns the process's command line into a switch map, optionally re-parses it with the text of
 * response files, and hands the map to help, icon building or icon splitting. run_program writes
 * the banner on a German-locale stream and is the only place that catches std::exception, turning
 * it into text on err and the result -1. dispatch looks at /help first, then /t, then /s with /i,
 * so /help wins over every other switch.
 */
#include "tavrenso/app/entry.h"

#include <exception>
#include <locale>

#include "platform/locale.h"
#include "tavrenso/app/help.h"
#include "tavrenso/app/response_file.h"
#include "tavrenso/icon/make_icon.h"
#include "tavrenso/icon/split_icon.h"
#include "tavrenso/imaging/mismatch_no_case.h"
#include "tavrenso/system/console.h"
#include "tavrenso/system/path.h"

namespace tavrenso {

// The size test must come first: mismatch_no_case walks name alongside value, and only at equal
// lengths does reaching value.end() mean a full match; "icon2" against "icon" is false here.
bool format_matches(const std::wstring& value, const std::wstring& name) {
  if (value.size() != name.size()) return false;
  const std::locale c_locale("C");
  const auto& facet = std::use_facet<std::ctype<wchar_t>>(c_locale);
  return mismatch_no_case(value.begin(), value.end(), name.begin(), facet).first == value.end();
}

void dispatch(std::wostream& out, const wcmdlsw_t& switches) {
  const auto present = [&switches](const wchar_t* name) { return switches.find(name) != switches.end(); };

  if (present(L"help")) {
    print_help(out, switch_value(switches, L"help"));
  } else if (present(L"t")) {
    // A /t value that is neither kind builds nothing and does not fall through to the split
    // branch.
    if (format_matches(switch_value(switches, L"t"), L"icon"))
      make_icon(out, switches, false);
    else if (format_matches(switch_value(switches, L"t"), L"icon2"))
      make_icon(out, switches, true);
  } else if (present(L"s") && present(L"i")) {
    const wpath_t directory(switch_value(switches, L"s"));
    const wpath_t icon(switch_value(switches, L"i"));
    split_icon(icon, directory);
  }
}

int run_program(std::wostream& out, std::ostream& err,
                const std::function<std::wstring()>& command_line) {
  try {
    // Imbued before anything is written, so every number printed later uses this locale.
    out.imbue(platform::make_locale("de_DE"));
    out << L"TAVRENSO 2.0" << L" (UNICODE)";
    write_separator(out, newline);

    // command_line is called here and again for the response files, so both calls must give the
    // same text.
    wcmdlsw_t switches(program_arguments(command_line()));
    const auto rsp = switches.find(L"rsp");
    if (rsp != switches.end() && !rsp->second.empty())
      expand_response_files(out, switches, command_line());

    dispatch(out, switches);
    out.flush();
    return 0;
  } catch (const std::exception& e) {
    // Keep the console lines ahead of the error text.
    out.flush();
    err << e.what() << '\n' << std::flush;
    return -1;
  }
}

}  // namespace tavrenso
