/*
 * Checks the output of print_help. With an empty topic it prints the whole switch table, each key
 * right-aligned in six columns and followed by its text. With any other topic it prints only the
 * entry whose key equals the topic exactly. It also checks that the stream's width and fill
 * settings do not leak out of the call.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tavrenso/app/help.h"

namespace tavrenso {
namespace {

// Ten entries, in the table's own order; t and s take two lines each, which gives the 12 lines
// counted below.
const std::wstring full_help =
    L"     o : Gibt das Ziel an unter dem das Icon gespeichert wird. (/o:\"filename\")\n"
    L"     m : Kopiert ein bereits ge\u00F6ffnetes Bild. (/m:\"[index]<number>\")\n"
    L"    mi : \u00D6ffnet eine Bild-Datei mehrfach. (/mi:\"filename<number>\")\n"
    L"     t : Gibt das Ausgabe-Format an. (/t:format)\n"
    L"         Formate: icon (PNG Icon), icon2 (BMP Icon)\n"
    L"     s : Zerlegt das Icon in die einzelnen Bilder.\n"
    L"         Wird zusammen mit /i verwendet. (/s:\"output directory\")\n"
    L"     c : Schneidet einen Bereich des Bildes aus. (/c:[index]{left, top, width, heigh},...)\n"
    L"   rsp : Gibt eine RSP-Datei an. (/rsp:\"filename\")\n"
    L"  help : Zeigt diese Hilfe an.\n"
    L"     r : \u00C4ndert die Gr\u00F6\u00DFe des Bildes. (/r:[index]{width, height},...)\n"
    L"     i : \u00D6ffnet eine Bild-Datai. (/i:\"filename\")\n";

std::wstring help_for(const std::wstring& topic) {
  std::wostringstream out;
  print_help(out, topic);
  return out.str();
}

TEST(PrintHelp, EmptyTopicPrintsTheWholeTable) {
  const std::wstring text = help_for(L"");
  EXPECT_EQ(text, full_help);
  std::size_t lines = 0;
  for (wchar_t c : text) lines += c == L'\n';
  EXPECT_EQ(lines, 12u);
}

TEST(PrintHelp, TopicPrintsOnlyItsEntry) {
  EXPECT_EQ(help_for(L"i"), L"     i : \u00D6ffnet eine Bild-Datai. (/i:\"filename\")\n");
  EXPECT_EQ(help_for(L"help"), L"  help : Zeigt diese Hilfe an.\n");
  EXPECT_EQ(help_for(L"t"),
            L"     t : Gibt das Ausgabe-Format an. (/t:format)\n"
            L"         Formate: icon (PNG Icon), icon2 (BMP Icon)\n");
  // Matching is exact and case-sensitive: no introducer, no surrounding blanks, and no prefix of a
  // key.
  for (const wchar_t* none : {L"I", L"/i", L"-i", L"k", L" i", L"i ", L"hel"})
    EXPECT_EQ(help_for(none), L"") << none;
}

TEST(PrintHelp, WidthAppliesToTheKeyOnlyAndFillStaysBlank) {
  std::wostringstream out;
  // A fill character set by the caller is not used for the padding.
  out.fill(L'*');
  print_help(out, L"rsp");
  out << 7;
  // The 7 after the entry is not padded, so the width applied to the key alone; "   rsp" takes six
  // columns.
  EXPECT_EQ(out.str(), L"   rsp : Gibt eine RSP-Datei an. (/rsp:\"filename\")\n7");
  EXPECT_EQ(out.fill(), L' ');
}

}  // namespace
}  // namespace tavrenso
