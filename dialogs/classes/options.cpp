/*
 * Translates between the library's option bits and the shell's FOS flags through one table whose
 * index is the bit number. A second table does the same between name forms 0 to 9 and the shell's
 * SIGDN kinds. The table holds 23 flags: library bits above 22 are dropped on the way out, and
 * shell flags not in the table are dropped on the way back.
 */
#include "dialogs/classes/options.h"

#include <algorithm>
#include <iterator>

namespace windows::dialogs {
namespace {

// Index = library bit number.
constexpr DWORD fos_flags[] = {
    FOS_OVERWRITEPROMPT,  FOS_STRICTFILETYPES,   FOS_NOCHANGEDIR,        FOS_PICKFOLDERS,
    FOS_FORCEFILESYSTEM,  FOS_ALLNONSTORAGEITEMS, FOS_NOVALIDATE,        FOS_ALLOWMULTISELECT,
    FOS_PATHMUSTEXIST,    FOS_FILEMUSTEXIST,     FOS_CREATEPROMPT,       FOS_SHAREAWARE,
    FOS_NOREADONLYRETURN, FOS_NOTESTFILECREATE,  FOS_HIDEMRUPLACES,      FOS_HIDEPINNEDPLACES,
    FOS_NODEREFERENCELINKS, FOS_OKBUTTONNEEDSINTERACTION, FOS_DONTADDTORECENT, FOS_FORCESHOWHIDDEN,
    FOS_DEFAULTNOMINIMODE, FOS_FORCEPREVIEWPANEON, FOS_SUPPORTSTREAMABLEITEMS,
};

// Index = name form.
constexpr SIGDN name_kinds[] = {
    SIGDN_NORMALDISPLAY,        SIGDN_PARENTRELATIVEPARSING,       SIGDN_DESKTOPABSOLUTEPARSING,
    SIGDN_PARENTRELATIVEEDITING, SIGDN_DESKTOPABSOLUTEEDITING,      SIGDN_FILESYSPATH,
    SIGDN_URL,                  SIGDN_PARENTRELATIVEFORADDRESSBAR, SIGDN_PARENTRELATIVE,
    SIGDN_PARENTRELATIVEFORUI,
};

}  // namespace

std::uint32_t to_fos_options(std::uint32_t library_bits) {
  std::uint32_t flags = 0;
  for (std::size_t i = 0; i < std::size(fos_flags); ++i)
    if (library_bits & (1u << i)) flags |= fos_flags[i];
  return flags;
}

std::uint32_t from_fos_options(std::uint32_t dialog_flags) {
  std::uint32_t bits = 0;
  for (std::size_t i = 0; i < std::size(fos_flags); ++i)
    if (dialog_flags & fos_flags[i]) bits |= 1u << i;
  return bits;
}

// A form past 9 falls back to SIGDN_NORMALDISPLAY, the same kind that form 0 gives.
SIGDN to_sigdn(unsigned form) { return form < std::size(name_kinds) ? name_kinds[form] : SIGDN_NORMALDISPLAY; }

unsigned to_name_form(SIGDN kind) {
  const auto* found = std::find(std::begin(name_kinds), std::end(name_kinds), kind);
  // A kind not in the table maps to 0, so an unknown kind and SIGDN_NORMALDISPLAY come back alike.
  return found == std::end(name_kinds) ? 0 : static_cast<unsigned>(found - std::begin(name_kinds));
}

}  // namespace windows::dialogs
