/* Keeps a small settings document: loads settings.json (UTF-8 file name) or
   starts a new one, sets two values by path and saves it indented. */
#include <sorvane.h>
#include <stdio.h>

int main(void) {
  sorvane_node* doc = sorvane_load_2("settings.json");
  if (!doc) {
    printf("%s: starting a new document\n", sorvane_get_last_error_message());
    doc = sorvane_create_root();
  }
  /* A path with create = 1 makes the nodes that are missing. */
  sorvane_node* width = sorvane_node_xpath(doc, "window/width", 1);
  sorvane_node_set_integer(width, sorvane_node_get_integer(width, 640) + 160, 0);
  sorvane_node_set_estring(sorvane_node_xpath(doc, "window/title", 1), "Tab\there");  /* stored escaped */

  char* title = NULL;
  if (sorvane_node_get_estring(sorvane_node_xpath(doc, "window/title", 0), &title, ""))
    printf("width %lld, title \"%s\"\n", (long long)sorvane_node_get_integer(width, 0), title);
  sorvane_free(title);

  sorvane_save_2(doc, "settings.json", SORVANE_ENCODING_UTF8, 0); /* indented */
  if (sorvane_last_error() != 0) printf("save failed: %s\n", sorvane_get_last_error_message());
  sorvane_destroy(doc);
  return 0;
}
