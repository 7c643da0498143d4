#include "tavrenso/app/help.h"

#include "tavrenso/system/console.h"

namespace tavrenso {

// Builds the table anew on each call; the listing follows this order, not an alphabetical one.
help_table_t help_table() {
  return {
      {L"o", L"Gibt das Ziel an unter dem das Icon gespeichert wird. (/o:\"filename\")"},
      {L"m", L"Kopiert ein bereits ge\u00F6ffnetes Bild. (/m:\"[index]<number>\")"},
      {L"mi", L"\u00D6ffnet eine Bild-Datei mehrfach. (/mi:\"filename<number>\")"},
      {L"t", L"Gibt das Ausgabe-Format an. (/t:format)\n"
             L"         Formate: icon (PNG Icon), icon2 (BMP Icon)"},
      {L"s", L"Zerlegt das Icon in die einzelnen Bilder.\n"
             L"         Wird zusammen mit /i verwendet. (/s:\"output directory\")"},
      {L"c", L"Schneidet einen Bereich des Bildes aus. (/c:[index]{left, top, width, heigh},...)"},
      {L"rsp", L"Gibt eine RSP-Datei an. (/rsp:\"filename\")"},
      {L"help", L"Zeigt diese Hilfe an."},
      {L"r", L"\u00C4ndert die Gr\u00F6\u00DFe des Bildes. (/r:[index]{width, height},...)"},
      {L"i", L"\u00D6ffnet eine Bild-Datai. (/i:\"filename\")"},
  };
}

namespace {
// width(6) applies only to the next insertion, the key, so keys are right-aligned with spaces:
// "rsp" prints as "   rsp : ". The nine spaces inside multi-line texts line their second line up
// with the text after the 6 + 3 columns.
void write_entry(std::wostream& out, const std::wstring& key, const std::wstring& text) {
  out.fill(L' ');
  out.width(6);
  out << key << L" : " << text;
  write_separator(out, newline);
}
}  // namespace

void print_help(std::wostream& out, const std::wstring& topic) {
  const help_table_t table = help_table();
  for (const auto& entry : table) {
    // The topic is compared exactly and case-sensitively; an unknown topic prints nothing and is
    // not reported.
    if (topic.empty() || entry.first == topic) write_entry(out, entry.first, entry.second);
  }
}

}  // namespace tavrenso
