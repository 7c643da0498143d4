// The banner and the help as bytes on the terminal.
#include <gtest/gtest.h>

#include "cli_run.h"

namespace {

// The UTF-8 bytes are written as hex escapes, each ending its own literal. A following letter such
// as 'f' or 'e' is a hex digit and would otherwise join the escape. The entries stay in this fixed
// order.
const std::string full_help =
    "     o : Gibt das Ziel an unter dem das Icon gespeichert wird. (/o:\"filename\")\n"
    "     m : Kopiert ein bereits ge\xC3\xB6" "ffnetes Bild. (/m:\"[index]<number>\")\n"
    "    mi : \xC3\x96" "ffnet eine Bild-Datei mehrfach. (/mi:\"filename<number>\")\n"
    "     t : Gibt das Ausgabe-Format an. (/t:format)\n"
    "         Formate: icon (PNG Icon), icon2 (BMP Icon)\n"
    "     s : Zerlegt das Icon in die einzelnen Bilder.\n"
    "         Wird zusammen mit /i verwendet. (/s:\"output directory\")\n"
    "     c : Schneidet einen Bereich des Bildes aus. (/c:[index]{left, top, width, heigh},...)\n"
    "   rsp : Gibt eine RSP-Datei an. (/rsp:\"filename\")\n"
    "  help : Zeigt diese Hilfe an.\n"
    "     r : \xC3\x84" "ndert die Gr\xC3\xB6\xC3\x9F" "e des Bildes. (/r:[index]{width, height},...)\n"
    "     i : \xC3\x96" "ffnet eine Bild-Datai. (/i:\"filename\")\n";

// With no arguments, the output is only the banner line.
TEST(CliBanner, NoSwitchPrintsTheBannerAlone) {
  const cli::result r = cli::tavrenso({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "TAVRENSO 2.0 (UNICODE)\n");
  EXPECT_EQ(r.err, "");
}

// Both the / and the - prefix print the whole list, and nothing goes to stderr.
TEST(CliHelp, FullListingInUtf8) {
  for (const char* form : {"/help", "-help"}) {
    const cli::result r = cli::tavrenso({form});
    EXPECT_EQ(r.status, 0) << form;
    EXPECT_EQ(r.out, cli::banner + full_help) << form;
    EXPECT_EQ(r.err, "") << form;
  }
}

TEST(CliHelp, OneTopic) {
  EXPECT_EQ(cli::tavrenso({"/help:t"}).out, cli::banner +
                                                "     t : Gibt das Ausgabe-Format an. (/t:format)\n"
                                                "         Formate: icon (PNG Icon), icon2 (BMP Icon)\n");
  EXPECT_EQ(cli::tavrenso({"-help:k"}).out, cli::banner);
  EXPECT_EQ(cli::tavrenso({"/help:I"}).out, cli::banner);
  // Help wins over everything else on the line.
  EXPECT_EQ(cli::tavrenso({"/t:icon", "/i:a.png", "/help:i"}).out,
            cli::banner + "     i : \xC3\x96" "ffnet eine Bild-Datai. (/i:\"filename\")\n");
}

TEST(CliDispatch, ValuesThatSelectNothingEndWithZero) {
  // An unknown format, a switch without a value, an uppercase switch name, /s or /i alone, and an
  // unknown switch each end with status 0 and the banner only. /T:icon shows switch names are
  // matched with case, unlike the /t value.
  for (const char* arg : {"/t:png", "/t:icon3", "/t", "/T:icon", "/s:out", "/i:a.ico", "/x:y"}) {
    const cli::result r = cli::tavrenso({arg});
    EXPECT_EQ(r.status, 0) << arg;
    EXPECT_EQ(r.out, cli::banner) << arg;
    EXPECT_EQ(r.err, "") << arg;
  }
}

}  // namespace
