// The chooser on screen: a GtkFileChooserDialog built from the dialog
// object's state, run modally on the toolkit's thread.
#include "dialogs/show_chooser.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/kernel.h"

namespace platform::dialogs {
namespace {

struct g_free_deleter {
  void operator()(void* p) const { g_free(p); }
};
using g_text = std::unique_ptr<char, g_free_deleter>;

// A type's patterns, matched against the name shown, case folded. Called
// by the toolkit, so nothing may be thrown: a failure shows no file.
gboolean type_matches(const GtkFileFilterInfo* info, gpointer data) noexcept {
  if (info->display_name == nullptr) return FALSE;
  const auto* type = static_cast<const file_type*>(data);
  const g_text name(g_utf8_casefold(info->display_name, -1));
  try {
    for (const std::string& pattern : type->patterns) {
      const g_text folded(g_utf8_casefold(pattern.c_str(), -1));
      if (pattern_matches(folded.get(), name.get())) return TRUE;
    }
  } catch (...) {
  }
  return FALSE;
}

void add_types(GtkFileChooser* chooser, const chooser_state& state) {
  GtkFileFilter* shown = nullptr;
  for (std::size_t i = 0; i < state.types.size(); ++i) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, state.types[i].name.c_str());
    gtk_file_filter_add_custom(filter, GTK_FILE_FILTER_DISPLAY_NAME, type_matches,
                               const_cast<file_type*>(&state.types[i]), nullptr);
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
    if (i == 0 || i + 1 == state.type_index) shown = filter;
  }
  if (shown != nullptr) gtk_file_chooser_set_filter(chooser, shown);
}

constexpr char control_key[] = "control-id";  // a combo box's control id

// The combo boxes, each behind its label, in one row below the files. Item
// ids are the combo box's row ids.
void add_combo_boxes(GtkFileChooser* chooser, const chooser_state& state) {
  if (state.controls.combo_boxes().empty()) return;
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  for (const combo_box& combo : state.controls.combo_boxes()) {
    GtkWidget* box = gtk_combo_box_text_new();
    for (const auto& item : combo.items)
      gtk_combo_box_text_append(GTK_COMBO_BOX_TEXT(box), std::to_string(item.first).c_str(), item.second.c_str());
    if (combo.has_selection) gtk_combo_box_set_active_id(GTK_COMBO_BOX(box), std::to_string(combo.selected).c_str());
    GtkWidget* label = gtk_label_new_with_mnemonic(mnemonic_label(combo.label).c_str());
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), box);
    g_object_set_data(G_OBJECT(box), control_key, GUINT_TO_POINTER(combo.id));
    gtk_box_pack_start(GTK_BOX(row), label, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), box, FALSE, FALSE, 0);
  }
  gtk_widget_show_all(row);
  gtk_file_chooser_set_extra_widget(chooser, row);
}

void read_combo_boxes(GtkFileChooser* chooser, chooser_state& state) {
  GtkWidget* row = gtk_file_chooser_get_extra_widget(chooser);
  if (row == nullptr) return;
  GList* children = gtk_container_get_children(GTK_CONTAINER(row));
  for (GList* at = children; at != nullptr; at = at->next) {
    if (!GTK_IS_COMBO_BOX(at->data)) continue;
    const DWORD id = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(at->data), control_key));
    const char* picked = gtk_combo_box_get_active_id(GTK_COMBO_BOX(at->data));
    for (combo_box& combo : state.controls.combo_boxes()) {
      if (combo.id != id) continue;
      combo.has_selection = false;
      for (const auto& item : combo.items) {
        if (picked != nullptr && std::to_string(item.first) == picked) {
          combo.selected = item.first;
          combo.has_selection = true;
        }
      }
    }
  }
  g_list_free(children);
}

// The chosen local path, with the default extension for a save dialog.
bool chosen_path(GtkFileChooser* chooser, const chooser_state& state, std::string& path) {
  GFile* file = gtk_file_chooser_get_file(chooser);
  if (file == nullptr) return false;
  const g_text local(g_file_get_path(file));
  g_object_unref(file);
  if (!local) return false;
  path = local.get();
  if (action_of(state) == chooser_action::save_file) path = with_default_extension(path, state.default_extension);
  return true;
}

// Owns a toplevel from its creation: on every way out it is destroyed, and
// the main loop runs until the server has taken it off the screen.
class toplevel {
 public:
  explicit toplevel(GtkWidget* widget) : widget_(widget) {}
  toplevel(const toplevel&) = delete;
  toplevel& operator=(const toplevel&) = delete;
  ~toplevel() {
    GdkDisplay* display = gtk_widget_get_display(widget_);
    gtk_widget_destroy(widget_);
    drain_events();
    gdk_display_sync(display);  // the server has handled the destruction
    drain_events();
  }
  GtkWidget* get() const { return widget_; }

 private:
  static void drain_events() {
    while (gtk_events_pending()) gtk_main_iteration();
  }

  GtkWidget* widget_;
};

// A modal message over the chooser about the entry `path`; answers the
// button pressed. The buttons are label/response pairs; the first is the
// default.
gint ask(GtkWindow* parent, const char* title, const char* primary, const std::string& path,
         const char* secondary, std::initializer_list<std::pair<const char*, gint>> buttons) {
  const g_text name(g_filename_display_basename(path.c_str()));
  const toplevel question(gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      buttons.size() == 1 ? GTK_MESSAGE_WARNING : GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, primary, name.get()));
  GtkDialog* dialog = GTK_DIALOG(question.get());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", secondary);
  for (const auto& button : buttons) gtk_dialog_add_button(dialog, button.first, button.second);
  gtk_dialog_set_default_response(dialog, buttons.begin()->second);
  gtk_window_set_title(GTK_WINDOW(dialog), title);
  return gtk_dialog_run(dialog);
}

// A name the must-exist options refuse gets a message, and the chooser
// stays open. The name is the one the caller would get.
bool refuses_missing(GtkDialog* dialog, const chooser_state& state) {
  std::string path;
  if (!chosen_path(GTK_FILE_CHOOSER(dialog), state, path)) return false;
  const std::optional<missing_entry> missing = missing_entry_of(state, path);
  if (!missing) return false;
  const char* primary = missing->folder ? "There is no folder \u201C%s\u201D." : "There is no file \u201C%s\u201D.";
  ask(GTK_WINDOW(dialog), "Not Found", primary, missing->path, "Check the name and try again.",
      {{"_OK", GTK_RESPONSE_OK}});
  return true;
}

// A file the save dialog would replace is kept unless the person agrees.
bool keeps_file(GtkDialog* dialog, const chooser_state& state) {
  std::string path;
  return chosen_path(GTK_FILE_CHOOSER(dialog), state, path) && asks_replace(state, path) &&
         ask(GTK_WINDOW(dialog), "Confirm Replace", "\u201C%s\u201D already exists.", path,
             "Do you want to replace it?", {{"_No", GTK_RESPONSE_NO}, {"_Replace", GTK_RESPONSE_YES}}) != GTK_RESPONSE_YES;
}

// The chooser's "response" handlers. The toolkit's own ones act on a
// confirmed name before any handler connected later (a folder picker makes
// a typed folder that is not there), so they are held blocked: the first
// handler here refuses missing names and lets every other response through
// to them by emitting it again. The replace question comes after them.
// Nothing may be thrown through the toolkit: a failure ends the run and
// show_chooser rethrows it.
struct response_handlers {
  const chooser_state& state;
  GtkDialog* dialog;
  std::vector<gulong> toolkit_own;
  bool passing = false;  // emitting again for the toolkit's handlers
  std::exception_ptr failure;

  response_handlers(const chooser_state& s, GtkWidget* widget) : state(s), dialog(GTK_DIALOG(widget)) {
    const guint response = g_signal_lookup("response", GTK_TYPE_DIALOG);
    const auto unblocked = static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_UNBLOCKED);
    while (const gulong id = g_signal_handler_find(dialog, unblocked, response, 0, nullptr, nullptr, nullptr)) {
      g_signal_handler_block(dialog, id);
      toolkit_own.push_back(id);
    }
    g_signal_connect(dialog, "response", G_CALLBACK(before_toolkit), this);
    g_signal_connect(dialog, "response", G_CALLBACK(after_toolkit), this);
  }

  template <class Check>
  bool keeps_open(gint response, Check check) noexcept {
    if (response != GTK_RESPONSE_ACCEPT) return false;
    try {
      return check(dialog, state);
    } catch (...) {
      failure = std::current_exception();
      gtk_dialog_response(dialog, GTK_RESPONSE_NONE);
      return true;
    }
  }

  static void before_toolkit(GtkDialog*, gint response, gpointer data) noexcept {
    auto& self = *static_cast<response_handlers*>(data);
    if (self.passing) return;
    g_signal_stop_emission_by_name(self.dialog, "response");
    if (self.keeps_open(response, refuses_missing)) return;
    self.passing = true;
    for (const gulong id : self.toolkit_own) g_signal_handler_unblock(self.dialog, id);
    gtk_dialog_response(self.dialog, response);
    for (const gulong id : self.toolkit_own) g_signal_handler_block(self.dialog, id);
    self.passing = false;
  }

  static void after_toolkit(GtkDialog*, gint response, gpointer data) noexcept {
    auto& self = *static_cast<response_handlers*>(data);
    if (self.keeps_open(response, keeps_file)) g_signal_stop_emission_by_name(self.dialog, "response");
  }
};

void set_owner(GtkWidget* dialog, HWND owner) {
  if (owner == nullptr) return;
  GdkDisplay* display = gtk_widget_get_display(dialog);
  if (!GDK_IS_X11_DISPLAY(display)) return;
  const auto xid = static_cast<Window>(reinterpret_cast<std::uintptr_t>(owner));
  GdkWindow* foreign = gdk_x11_window_foreign_new_for_display(display, xid);
  if (foreign == nullptr) return;  // no such window: the dialog stands alone
  gtk_widget_realize(dialog);
  gdk_window_set_transient_for(gtk_widget_get_window(dialog), foreign);
  g_object_unref(foreign);
}

// How each action looks on screen; indexed by chooser_action.
struct action_look {
  GtkFileChooserAction action;
  const char* title;
  const char* accept;
};
constexpr action_look looks[] = {
    {GTK_FILE_CHOOSER_ACTION_OPEN, "Open", "_Open"},
    {GTK_FILE_CHOOSER_ACTION_SAVE, "Save As", "_Save"},
    {GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "Select Folder", "_Select Folder"},
};
static_assert(static_cast<int>(chooser_action::open_file) == 0 && static_cast<int>(chooser_action::save_file) == 1 &&
              static_cast<int>(chooser_action::pick_folder) == 2);

}  // namespace

HRESULT show_chooser(chooser_state& state, HWND owner) {
  state.has_result = false;
  const chooser_action action = action_of(state);
  const action_look& look = looks[static_cast<int>(action)];
  const toplevel window(gtk_file_chooser_dialog_new(look.title, nullptr, look.action, "_Cancel", GTK_RESPONSE_CANCEL,
                                                    look.accept, GTK_RESPONSE_ACCEPT, nullptr));
  GtkWidget* dialog = window.get();
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);
  gtk_file_chooser_set_show_hidden(chooser, (state.options & FOS_FORCESHOWHIDDEN) != 0);
  if (!state.folder.empty()) gtk_file_chooser_set_current_folder(chooser, state.folder.c_str());
  if (action != chooser_action::pick_folder) add_types(chooser, state);
  add_combo_boxes(chooser, state);
  response_handlers handlers(state, dialog);
  set_owner(dialog, owner);

  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  if (handlers.failure) std::rethrow_exception(handlers.failure);
  if (response == GTK_RESPONSE_CANCEL || response == GTK_RESPONSE_DELETE_EVENT)
    return HRESULT_FROM_WIN32(ERROR_CANCELLED);
  std::string path;
  if (response != GTK_RESPONSE_ACCEPT || !chosen_path(chooser, state, path)) return E_FAIL;
  read_combo_boxes(chooser, state);
  state.result = path;
  state.has_result = true;
  return S_OK;
}

}  // namespace platform::dialogs
