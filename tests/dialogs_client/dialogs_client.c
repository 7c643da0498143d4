/* A C11 caller of the dialogs library, built against the installed header.
 *
 *   dialogs_client check
 *     Checks, without a display, what needs no dialog: NULL blocks, wrong
 *     sizes (block unchanged byte for byte), dlg_AllocateMemory, and that
 *     no display gives 0 with the block unchanged. Prints "ok" or fails.
 *   dialogs_client open|save|folder [options]
 *     Shows one dialog and prints what came back, for a person (or a
 *     script acting as one) to drive: lines return=, result=, path= (the
 *     UTF-16LE bytes in hex, or "untouched"), combo_index=.
 *
 * Options: --folder F, --filter NAME SPEC (repeatable), --index N,
 * --form N, --owner XID, --combo-label L, --combo-item T (repeatable),
 * --combo-items N (items "item 0".."item N-1"), --combo-index N. Texts are
 * UTF-8 on the command line. */
#include <dialogs.h>

#include <locale.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <uchar.h>

#define UNTOUCHED_PATH ((char16_t*)(uintptr_t)0x5a5a)
#define UNTOUCHED_RESULT 77
#define MAX_LIST 200

static int failures = 0;

#define CHECK(cond)                                               \
  do {                                                            \
    if (!(cond)) {                                                \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                 \
    }                                                             \
  } while (0)

/* UTF-8 to a new NUL-terminated UTF-16 text, through the C library. */
static char16_t* utf16(const char* text) {
  size_t len = strlen(text);
  char16_t* out = calloc(2 * len + 1, sizeof(char16_t));
  char16_t* at = out;
  mbstate_t state;
  memset(&state, 0, sizeof state);
  const char* p = text;
  const char* end = text + len;
  for (;;) {
    size_t n = mbrtoc16(at, p, (size_t)(end - p), &state);
    if (n == (size_t)-3) { ++at; continue; } /* second half of a pair */
    if (n == 0 || p == end) break;
    if (n == (size_t)-1 || n == (size_t)-2) {
      fprintf(stderr, "not UTF-8: %s\n", text);
      exit(2);
    }
    p += n;
    ++at;
  }
  *at = 0;
  return out;
}

static void print_path(const char16_t* path) {
  if (path == UNTOUCHED_PATH) {
    printf("path=untouched\n");
    return;
  }
  if (path == NULL) {
    printf("path=null\n");
    return;
  }
  printf("path=");
  for (const char16_t* p = path; *p; ++p) printf("%02x%02x", (unsigned)(*p & 0xff), (unsigned)(*p >> 8));
  printf("\n");
}

static int call_save(void* block) { return dlg_SaveFile(block); }
static int call_folder(void* block) { return dlg_OpenDirectory(block); }

/* The call answers 0 and leaves every byte of the block as it was. */
static void check_refused(void* block, size_t bytes, int (*call)(void*)) {
  unsigned char before[sizeof(dlg_save_params_t)];
  memcpy(before, block, bytes);
  CHECK(call(block) == 0);
  CHECK(memcmp(before, block, bytes) == 0);
}

static void check_without_display(void) {
  /* NULL blocks. */
  /* The error code has no reader; dlg_SetLastError answers what it is given. */
  CHECK(dlg_SetLastError(DLG_ERROR_BLOCK_SIZE) == DLG_ERROR_BLOCK_SIZE);
  CHECK(dlg_OpenFile(NULL) == 0);
  CHECK(dlg_OpenDirectory(NULL) == 0);
  CHECK(dlg_SaveFile(NULL) == 0);

  /* Layout: the header's sizes and offsets are the callers' contract. */
  CHECK(DLG_PARAMS_SIZE == 56 && DLG_SAVE_PARAMS_SIZE == 80 && sizeof(dlg_filter_pair_t) == 16);
  CHECK(offsetof(dlg_params_t, owner) == 0 && offsetof(dlg_params_t, result) == 8);
  CHECK(offsetof(dlg_params_t, path) == 16 && offsetof(dlg_params_t, name_form) == 24);
  CHECK(offsetof(dlg_params_t, folder) == 32 && offsetof(dlg_params_t, filters) == 40);
  CHECK(offsetof(dlg_params_t, filter_index) == 48 && offsetof(dlg_params_t, size) == 52);
  CHECK(offsetof(dlg_save_params_t, size) == 52 && offsetof(dlg_save_params_t, combo_label) == 56);
  CHECK(offsetof(dlg_save_params_t, combo_items) == 64 && offsetof(dlg_save_params_t, combo_index) == 72);
  CHECK(offsetof(dlg_filter_pair_t, name) == 0 && offsetof(dlg_filter_pair_t, spec) == 8);

  /* Wrong sizes: refused, nothing written. */
  dlg_save_params_t save;
  memset(&save, 0xA5, sizeof save);
  save.size = DLG_PARAMS_SIZE;
  check_refused(&save, sizeof save, call_save);
  dlg_params_t folder;
  memset(&folder, 0xA5, sizeof folder);
  folder.size = DLG_SAVE_PARAMS_SIZE;
  check_refused(&folder, sizeof folder, call_folder);
  unsigned char before[sizeof(dlg_save_params_t)];

  /* Memory. */
  void* empty = dlg_AllocateMemory(0, 4);
  CHECK(empty != NULL);
  dlg_FreeMemory(empty);
  dlg_FreeMemory(NULL);
  void* some = dlg_AllocateMemory(2, 8);
  CHECK(some != NULL);
  memset(some, 1, 16);
  dlg_FreeMemory(some);
  const int overflow[][2] = {{-1, 4}, {4, -1}, {65536, 32768}, {2, 1073741824}, {0x7fffffff, 2}};
  for (size_t i = 0; i < sizeof overflow / sizeof overflow[0]; ++i)
    CHECK(dlg_AllocateMemory(overflow[i][0], overflow[i][1]) == NULL);

  /* No display: each dialog fails with code 0, the block as it was. */
  const char16_t name[] = u"Text";
  const char16_t spec[] = u"*.txt";
  dlg_filter_pair_t filters[] = {{name, spec}, {NULL, NULL}};
  dlg_params_t open;
  memset(&open, 0, sizeof open);
  open.result = UNTOUCHED_RESULT;
  open.path = UNTOUCHED_PATH;
  open.filters = filters;
  open.filter_index = 1;
  open.size = DLG_PARAMS_SIZE;
  memcpy(before, &open, sizeof open);
  CHECK(dlg_OpenFile(&open) == 0);
  CHECK(memcmp(before, &open, sizeof open) == 0);
  CHECK(dlg_OpenDirectory(&open) == 0);
  CHECK(memcmp(before, &open, sizeof open) == 0);
  memset(&save, 0, sizeof save);
  save.path = UNTOUCHED_PATH;
  save.size = DLG_SAVE_PARAMS_SIZE;
  save.combo_index = 4;
  memcpy(before, &save, sizeof save);
  CHECK(dlg_SaveFile(&save) == 0);
  CHECK(memcmp(before, &save, sizeof save) == 0);

  /* The optional apartment bracket works without a display. */
  CHECK(dlg_Initialize(0) == 1);
  CHECK(dlg_Initialize(0) == 1);
  dlg_Uninitialize();
}

int main(int argc, char** argv) {
  if (setlocale(LC_CTYPE, "C.UTF-8") == NULL) {
    fprintf(stderr, "no C.UTF-8 locale\n");
    return 2;
  }
  if (argc < 2) {
    fprintf(stderr, "usage: %s check|open|save|folder [options]\n", argv[0]);
    return 2;
  }
  if (strcmp(argv[1], "check") == 0) {
    check_without_display();
    if (failures) return 1;
    printf("ok\n");
    return 0;
  }

  dlg_save_params_t block;
  memset(&block, 0, sizeof block);
  block.result = UNTOUCHED_RESULT;
  block.path = UNTOUCHED_PATH;
  block.combo_index = -7;
  dlg_filter_pair_t filters[MAX_LIST + 1];
  const char16_t* items[MAX_LIST + 1];
  int filter_count = 0, item_count = 0;
  for (int i = 2; i < argc; ++i) {
    const char* opt = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : NULL;
    if (value == NULL) {
      fprintf(stderr, "option %s needs a value\n", opt);
      return 2;
    }
    ++i;
    if (strcmp(opt, "--folder") == 0) {
      block.folder = utf16(value);
    } else if (strcmp(opt, "--filter") == 0 && i + 1 < argc && filter_count < MAX_LIST) {
      filters[filter_count].name = utf16(value);
      filters[filter_count].spec = utf16(argv[++i]);
      ++filter_count;
    } else if (strcmp(opt, "--index") == 0) {
      block.filter_index = (unsigned)strtoul(value, NULL, 10);
    } else if (strcmp(opt, "--form") == 0) {
      block.name_form = atoi(value);
    } else if (strcmp(opt, "--owner") == 0) {
      block.owner = (void*)(uintptr_t)strtoull(value, NULL, 0);
    } else if (strcmp(opt, "--combo-label") == 0) {
      block.combo_label = utf16(value);
    } else if (strcmp(opt, "--combo-item") == 0 && item_count < MAX_LIST) {
      items[item_count++] = utf16(value);
    } else if (strcmp(opt, "--combo-items") == 0) {
      for (int n = atoi(value); item_count < n && item_count < MAX_LIST; ++item_count) {
        char text[32];
        snprintf(text, sizeof text, "item %d", item_count);
        items[item_count] = utf16(text);
      }
    } else if (strcmp(opt, "--combo-index") == 0) {
      block.combo_index = atoi(value);
    } else {
      fprintf(stderr, "unknown option %s\n", opt);
      return 2;
    }
  }
  filters[filter_count].name = filters[filter_count].spec = NULL;
  items[item_count] = NULL;
  if (filter_count > 0) block.filters = filters;
  if (item_count > 0) block.combo_items = items;

  int ret;
  if (strcmp(argv[1], "save") == 0) {
    block.size = DLG_SAVE_PARAMS_SIZE;
    ret = dlg_SaveFile(&block);
  } else {
    dlg_params_t params;
    memcpy(&params, &block, sizeof params);
    params.size = DLG_PARAMS_SIZE;
    ret = strcmp(argv[1], "folder") == 0 ? dlg_OpenDirectory(&params) : dlg_OpenFile(&params);
    memcpy(&block, &params, sizeof params);
  }
  printf("return=%d\nresult=%d\n", ret, block.result);
  print_path(block.path);
  printf("combo_index=%d\n", block.combo_index);
  if (block.path != UNTOUCHED_PATH) dlg_FreeMemory(block.path);
  return 0;
}
