// The chooser on screen: a GtkFileChooserDialog built from the dialog
// object's state, run modally on the toolkit's thread.
#include "dialogs/show_chooser.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/kernel.h"

namespace platform::dialogs {
namespace {

struct g_free_deleter {
  void operator()(void* p) const { g_free(p); }
};
using g_text = std::unique_ptr<char, g_free_deleter>;

// A type's patterns, matched against the name shown, case folded.
gboolean type_matches(const GtkFileFilterInfo* info, gpointer data) {
  if (info->display_name == nullptr) return FALSE;
  const auto* type = static_cast<const file_type*>(data);
  const g_text name(g_utf8_casefold(info->display_name, -1));
  for (const std::string& pattern : type->patterns) {
    const g_text folded(g_utf8_casefold(pattern.c_str(), -1));
    if (pattern_matches(folded.get(), name.get())) return TRUE;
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
  if (state.kind == chooser_kind::save && (state.options & FOS_PICKFOLDERS) == 0)
    path = with_default_extension(path, state.default_extension);
  return true;
}

bool ask_replace(GtkWindow* parent, const std::string& path) {
  const g_text name(g_filename_display_basename(path.c_str()));
  GtkWidget* question = gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                                               "\u201C%s\u201D already exists.", name.get());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(question), "Do you want to replace it?");
  gtk_dialog_add_buttons(GTK_DIALOG(question), "_No", GTK_RESPONSE_NO, "_Replace", GTK_RESPONSE_YES, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(question), GTK_RESPONSE_NO);
  gtk_window_set_title(GTK_WINDOW(question), "Confirm Replace");
  const gint answer = gtk_dialog_run(GTK_DIALOG(question));
  gtk_widget_destroy(question);
  return answer == GTK_RESPONSE_YES;
}

// Runs after the chooser's own checks: the name the caller will get is
// the one with the default extension, so that is the one to ask about.
void on_response(GtkDialog* dialog, gint response, gpointer data) {
  if (response != GTK_RESPONSE_ACCEPT) return;
  const auto* state = static_cast<const chooser_state*>(data);
  if (state->kind != chooser_kind::save || (state->options & FOS_OVERWRITEPROMPT) == 0) return;
  std::string path;
  struct stat st;
  if (!chosen_path(GTK_FILE_CHOOSER(dialog), *state, path) || ::stat(path.c_str(), &st) != 0) return;
  if (!ask_replace(GTK_WINDOW(dialog), path)) g_signal_stop_emission_by_name(dialog, "response");
}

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

void drain_events() {
  while (gtk_events_pending()) gtk_main_iteration();
}

}  // namespace

HRESULT show_chooser(chooser_state& state, HWND owner) {
  state.has_result = false;
  const bool folders = (state.options & FOS_PICKFOLDERS) != 0;
  const bool save = state.kind == chooser_kind::save && !folders;
  const GtkFileChooserAction action =
      folders ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
              : (save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN);
  const char* title = folders ? "Select Folder" : (save ? "Save As" : "Open");
  const char* accept = folders ? "_Select Folder" : (save ? "_Save" : "_Open");
  GtkWidget* dialog = gtk_file_chooser_dialog_new(title, nullptr, action, "_Cancel", GTK_RESPONSE_CANCEL, accept,
                                                  GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);
  gtk_file_chooser_set_show_hidden(chooser, (state.options & FOS_FORCESHOWHIDDEN) != 0);
  if (!state.folder.empty()) gtk_file_chooser_set_current_folder(chooser, state.folder.c_str());
  if (!folders) add_types(chooser, state);
  add_combo_boxes(chooser, state);
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), &state);
  set_owner(dialog, owner);

  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  HRESULT hr = E_FAIL;
  if (response == GTK_RESPONSE_ACCEPT) {
    std::string path;
    if (chosen_path(chooser, state, path)) {
      state.result = path;
      state.has_result = true;
      read_combo_boxes(chooser, state);
      hr = S_OK;
    }
  } else if (response == GTK_RESPONSE_CANCEL || response == GTK_RESPONSE_DELETE_EVENT) {
    hr = HRESULT_FROM_WIN32(ERROR_CANCELLED);
  }
  gtk_widget_destroy(dialog);
  drain_events();  // the window leaves the screen before the caller goes on
  return hr;
}

}  // namespace platform::dialogs
