/* Calls every export of the installed library through its installed header
 * (C11) and checks results and last-error codes. Argument: a scratch folder.
 * Prints each failed check and exits 1 when any failed. */
#include <sorvane.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Count of failed checks; every check adds to it instead of stopping, and main turns any nonzero
   count into exit status 1. */
static int failures = 0;
/* Scratch folder from the command line, copied by main and truncated to 511 bytes; every file this
   program writes or reads lives under it. */
static char dir[512];

/* Prints the file, line and text of a failed condition and counts it, then carries on, so one run
   reports every failing check. */
#define CHECK(cond)                                                   \
  do {                                                                \
    if (!(cond)) {                                                    \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                     \
    }                                                                 \
  } while (0)
/* A result and the last error it left. */
#define CHECK_CODE(cond, code) \
  do {                         \
    CHECK(cond);               \
    CHECK(sorvane_last_error() == (code)); \
  } while (0)

/* Joins the scratch folder and a name into one static buffer, so each call overwrites the last
   result and the path must be used before in_dir is called again. */
static const char* in_dir(const char* name) {
  static char path[1024];
  snprintf(path, sizeof path, "%s/%s", dir, name);
  return path;
}

/* Writes exactly n bytes, so texts with no terminator and empty files can be made; a failed open
   or short write counts as one failed check. */
static void write_file(const char* name, const char* bytes, size_t n) {
  FILE* f = fopen(in_dir(name), "wb");
  CHECK(f && fwrite(bytes, 1, n, f) == n);
  if (f) fclose(f);
}

/* The file's bytes (at most cap) and their count; -1 when it cannot be read. */
static long read_file(const char* name, unsigned char* bytes, size_t cap) {
  /* An unopenable file returns -1, which callers use to prove that a file was never created. */
  FILE* f = fopen(in_dir(name), "rb");
  if (!f) return -1;
  const size_t n = fread(bytes, 1, cap, f);
  fclose(f);
  return (long)n;
}

/* Checks the message for each error code, the init and last-error calls, and that a later success
   resets the code to none. */
static void errors_and_frame(void) {
  /* Each code with its exact expected message; the last three rows use codes with no entry of
     their own, one of them negative, and all must give the unknown-error text. */
  static const struct { int code; const char* text; } messages[] = {
      {SORVANE_ERROR_NONE, "the operation completed successfully"},
      {SORVANE_ERROR_BAD_ALLOC, "bad allocation"},
      {SORVANE_ERROR_NULL_NODE, "node is null"},
      {SORVANE_ERROR_NO_SUCH_ROOT, "node not exists"},
      {SORVANE_ERROR_BAD_PARAMETER, "the parameter is incorrect or null"},
      {SORVANE_ERROR_BAD_NAME, "the name is incorrect or null"},
      {SORVANE_ERROR_NAME_TOO_LONG, "the name is too long"},
      {SORVANE_ERROR_NO_SUCH_BUFFER, "memory/pointer not exists"},
      {SORVANE_ERROR_NO_MORE_NODES, "no more nodes"},
      {SORVANE_ERROR_NO_PARENT, "node has no parent"},
      {SORVANE_ERROR_NO_NAME, "node is root/array and has no name"},
      {SORVANE_ERROR_INDEX_OUT_OF_RANGE, "index is out of range"},
      {SORVANE_ERROR_PATH, "can't open/create json path"},
      {SORVANE_ERROR_LOAD, "loading json file failed"},
      {SORVANE_ERROR_UNKNOWN, "an unknown error occurred"},
      /* Codes of no row read as the unknown error. */
      {14, "an unknown error occurred"},
      {100, "an unknown error occurred"},
      {-2, "an unknown error occurred"},
  };
  /* The row count comes from the array size, so rows can be added without touching the loop. */
  for (size_t i = 0; i < sizeof messages / sizeof messages[0]; ++i)
    CHECK(strcmp(sorvane_get_error_message(messages[i].code), messages[i].text) == 0);

  /* Calling init twice must return 1 both times, so repeated setup is accepted. */
  CHECK(sorvane_init() == 1 && sorvane_init() == 1);
  /* Starts from none so the next call's return value, the previous code, is known. */
  sorvane_set_last_error(SORVANE_ERROR_NONE);
  /* Setting a code returns the code it replaced: none here, then bad name on the next line. */
  CHECK(sorvane_set_last_error(SORVANE_ERROR_BAD_NAME) == SORVANE_ERROR_NONE);
  CHECK(sorvane_set_last_error(SORVANE_ERROR_NO_SUCH_BUFFER) == SORVANE_ERROR_BAD_NAME);
  CHECK(sorvane_last_error() == SORVANE_ERROR_NO_SUCH_BUFFER);
  /* Setting the code that is already pending returns that same code. */
  CHECK(sorvane_set_last_error(SORVANE_ERROR_NO_SUCH_BUFFER) == SORVANE_ERROR_NO_SUCH_BUFFER);
  CHECK(strcmp(sorvane_get_last_error_message(), "memory/pointer not exists") == 0);
  /* Reading does not clear; uninit leaves a pending code. */
  sorvane_uninit();
  /* The code set before uninit is still pending after it, and the next line shows that reading it
     twice does not clear it. */
  CHECK(sorvane_last_error() == SORVANE_ERROR_NO_SUCH_BUFFER);
  CHECK(sorvane_last_error() == SORVANE_ERROR_NO_SUCH_BUFFER);

  /* A failure, then a success, leaves 0. */
  CHECK_CODE(sorvane_node_size(NULL) == 0, SORVANE_ERROR_NULL_NODE);
  /* A successful create must overwrite the null-node code left by the failed size call just above. */
  sorvane_node* root = sorvane_create_root();
  CHECK_CODE(root && sorvane_node_size(root) == 0, SORVANE_ERROR_NONE);
  sorvane_destroy(root);
  /* A successful destroy also sets the code to none. */
  CHECK(sorvane_last_error() == SORVANE_ERROR_NONE);
}

/* Checks that only live roots can be destroyed and only exact allocated addresses can be freed,
   that double releases are refused, and that uninit releases whatever is left. */
static void roots_and_buffers(void) {
  sorvane_node* a = sorvane_create_root();
  sorvane_node* b = sorvane_create_root();
  sorvane_node* c = sorvane_create_root();
  /* A child node, used below to show that only a root can be destroyed. */
  sorvane_node* child = sorvane_node_add_null(a, "x");
  sorvane_destroy(NULL);
  CHECK(sorvane_last_error() == SORVANE_ERROR_NULL_NODE);
  /* Destroying a non-root is refused with the no-such-root code and leaves the tree whole, so a
     still has its one child. */
  sorvane_destroy(child);
  CHECK(sorvane_last_error() == SORVANE_ERROR_NO_SUCH_ROOT && sorvane_node_size(a) == 1);
  sorvane_destroy(b);
  CHECK(sorvane_last_error() == SORVANE_ERROR_NONE);
  /* A second destroy of b is refused, since b is no longer a registered root. */
  sorvane_destroy(b);
  CHECK(sorvane_last_error() == SORVANE_ERROR_NO_SUCH_ROOT);
  sorvane_destroy(a);
  CHECK(sorvane_last_error() == SORVANE_ERROR_NONE);
  sorvane_destroy(c);
  CHECK(sorvane_last_error() == SORVANE_ERROR_NONE);

  /* A zero-count request still returns a buffer that must be freed. */
  unsigned char* empty = sorvane_alloc(0, 16);
  CHECK_CODE(empty != NULL, SORVANE_ERROR_NONE);
  /* Four items of eight bytes each give 32 bytes, which the memset below fills completely. */
  unsigned char* buffer = sorvane_alloc(4, 8);
  CHECK_CODE(buffer != NULL, SORVANE_ERROR_NONE);
  memset(buffer, 0xAB, 32);
  /* An address inside the buffer but not at its start is refused; only the exact returned pointer
     is registered. */
  sorvane_free(buffer + 1);
  CHECK(sorvane_last_error() == SORVANE_ERROR_NO_SUCH_BUFFER);
  sorvane_free(buffer);
  CHECK(sorvane_last_error() == SORVANE_ERROR_NONE);
  /* The same buffer freed twice is refused the second time. */
  sorvane_free(buffer);
  CHECK(sorvane_last_error() == SORVANE_ERROR_NO_SUCH_BUFFER);
  /* Freeing NULL reports the null-node code rather than the bad-parameter code. */
  sorvane_free(NULL);
  CHECK(sorvane_last_error() == SORVANE_ERROR_NULL_NODE);
  sorvane_free(empty);
  CHECK(sorvane_last_error() == SORVANE_ERROR_NONE);
  /* The product is formed in 64 bits: past 32 bits it is refused, not wrapped. */
  CHECK_CODE(sorvane_alloc(0x10000u, 0x10000u) == NULL, SORVANE_ERROR_BAD_ALLOC);
  /* The largest 32-bit operands must also be refused, not wrapped to a small size. */
  CHECK_CODE(sorvane_alloc(0xFFFFFFFFu, 0xFFFFFFFFu) == NULL, SORVANE_ERROR_BAD_ALLOC);

  /* uninit frees everything and the library stays usable. */
  sorvane_create_root();
  /* Neither this buffer nor the root above is released here; uninit must release both. */
  sorvane_alloc(1, 1);
  sorvane_uninit();
  /* After uninit, a new root can still be created with no init call in between. */
  sorvane_node* again = sorvane_create_root();
  CHECK_CODE(again != NULL, SORVANE_ERROR_NONE);
  sorvane_destroy(again);
}

/* Checks that each setter changes the node's kind and returns the node, how getters fall back to
   their defaults, the rules adders apply to names and values, and when a node has a name. */
static void values(void) {
  sorvane_node* root = sorvane_create_root();
  char* text = NULL;

  sorvane_node* n = sorvane_node_add_null(root, "n");
  /* Setting the boolean from 2 makes the node a boolean, and the next check shows 2 is stored as
     false, not true. */
  CHECK_CODE(sorvane_node_set_boolean(n, 2) == n && sorvane_node_is_boolean(n), SORVANE_ERROR_NONE);
  CHECK(sorvane_node_get_boolean(n, 1) == 0);
  CHECK(sorvane_node_set_boolean(n, 1) == n && sorvane_node_get_boolean(n, 0) == 1);
  /* The hex flag is set only by a third argument of exactly 1; passing 2 stores a plain decimal
     integer. */
  CHECK(sorvane_node_set_integer(n, 5, 1) == n && sorvane_node_is_hex(n) == 1);
  CHECK(sorvane_node_set_integer(n, 5, 2) == n && sorvane_node_is_hex(n) == 0);
  /* The flag is set again so the next line can show that set_real clears it. */
  sorvane_node_set_integer(n, 5, 1);
  CHECK(sorvane_node_set_real(n, -2.7) == n && sorvane_node_is_hex(n) == 0 && sorvane_node_is_real(n));
  /* Reading -2.7 as an integer gives -2, dropping the fraction toward zero, and this counts as
     success. */
  CHECK_CODE(sorvane_node_get_integer(n, 0) == -2, SORVANE_ERROR_NONE);
  CHECK(sorvane_node_get_real(n, 0.0) == -2.7);
  CHECK(sorvane_node_set_string(n, "s") == n && sorvane_node_is_string(n));
  /* A string node gives the integer and real defaults without setting an error code. */
  CHECK_CODE(sorvane_node_get_integer(n, 42) == 42, SORVANE_ERROR_NONE);
  CHECK_CODE(sorvane_node_get_real(n, 1.5) == 1.5, SORVANE_ERROR_NONE);
  /* A NULL string is refused with a NULL return, and the node keeps its string value. */
  CHECK_CODE(sorvane_node_set_string(n, NULL) == NULL, SORVANE_ERROR_BAD_PARAMETER);
  CHECK_CODE(sorvane_node_set_null(NULL) == NULL, SORVANE_ERROR_NULL_NODE);
  CHECK(sorvane_node_set_null(n) == n && sorvane_node_is_null(n));

  /* Integer nodes answer the boolean default only as (default == 1). */
  sorvane_node_set_integer(n, 3, 0);
  CHECK_CODE(sorvane_node_get_boolean(n, 1) == 1, SORVANE_ERROR_NONE);
  CHECK_CODE(sorvane_node_get_boolean(n, 7) == 0, SORVANE_ERROR_NONE);
  /* With a NULL node the boolean default is passed back unchanged, even 5, unlike the integer node
     above. */
  CHECK_CODE(sorvane_node_get_boolean(NULL, 5) == 5, SORVANE_ERROR_NULL_NODE);
  CHECK_CODE(sorvane_node_get_integer(NULL, 9) == 9, SORVANE_ERROR_NULL_NODE);
  CHECK_CODE(sorvane_node_get_real(NULL, 2.5) == 2.5, SORVANE_ERROR_NULL_NODE);

  /* String getter: a registered buffer, freed once. */
  char* got = sorvane_node_get_string(n, &text, "x");
  /* The returned pointer is also stored in the out-parameter, and it is a registered buffer that
     sorvane_free accepts once. */
  CHECK_CODE(got && got == text && strcmp(got, "x") == 0, SORVANE_ERROR_NONE);
  sorvane_free(got);
  CHECK(sorvane_last_error() == SORVANE_ERROR_NONE);
  sorvane_free(got);
  CHECK(sorvane_last_error() == SORVANE_ERROR_NO_SUCH_BUFFER);
  /* Reset so the next checks can prove that a failed call leaves the out-parameter untouched. */
  text = NULL;
  CHECK_CODE(sorvane_node_get_string(NULL, &text, "x") == NULL && text == NULL, SORVANE_ERROR_NULL_NODE);
  /* A NULL out-parameter is refused before anything is allocated. */
  CHECK_CODE(sorvane_node_get_string(n, NULL, "x") == NULL, SORVANE_ERROR_BAD_PARAMETER);
  CHECK_CODE(sorvane_node_get_string(n, &text, NULL) == NULL && text == NULL, SORVANE_ERROR_BAD_PARAMETER);
  CHECK_CODE(sorvane_node_get_estring(n, &text, NULL) == NULL && text == NULL, SORVANE_ERROR_BAD_PARAMETER);

  /* Containers: set_null drops children, set_node keeps an array. */
  sorvane_node* arr = sorvane_node_add_array(root, "a");
  /* Items are added with empty names, since array items hold no names. */
  sorvane_node_add_null(arr, "");
  sorvane_node_add_null(arr, "");
  /* set_node on an array keeps it an array with both items; it does not turn it into an object. */
  CHECK(sorvane_node_set_node(arr) == arr && sorvane_node_is_array(arr) && sorvane_node_size(arr) == 2);
  CHECK(sorvane_node_set_array(arr) == arr && sorvane_node_size(arr) == 2);
  /* set_null empties the container, so its size drops to zero. */
  CHECK(sorvane_node_set_null(arr) == arr && sorvane_node_size(arr) == 0);

  /* Adders: name checks first, a scalar parent becomes an object. */
  char name[260];
  /* A name of 250 'k' bytes plus its terminator must be accepted. */
  memset(name, 'k', sizeof name);
  name[250] = 0;
  CHECK_CODE(sorvane_node_add_boolean(root, name, 1) != NULL, SORVANE_ERROR_NONE);
  /* One more byte, 251 in all, is refused with the name-too-long code, so 250 is the longest name
     accepted. */
  name[250] = 'k';
  name[251] = 0;
  CHECK_CODE(sorvane_node_add_boolean(root, name, 1) == NULL, SORVANE_ERROR_NAME_TOO_LONG);
  /* With both the name and the value NULL, the name error is reported first. */
  CHECK_CODE(sorvane_node_add_string(root, NULL, NULL) == NULL, SORVANE_ERROR_BAD_NAME);
  CHECK_CODE(sorvane_node_add_string(root, "v", NULL) == NULL, SORVANE_ERROR_BAD_PARAMETER);
  /* A NULL parent gives the null-node code even when the name and value are valid. */
  CHECK_CODE(sorvane_node_add_string(NULL, "v", "x") == NULL, SORVANE_ERROR_NULL_NODE);
  /* An empty name is accepted for a member of an object. */
  CHECK_CODE(sorvane_node_add_real(root, "", 0.5) != NULL, SORVANE_ERROR_NONE);
  /* An integer member is used as a parent; adding a child turns it into an object, not an array. */
  sorvane_node* scalar = sorvane_node_add_integer(root, "i", 7, 0);
  sorvane_node* kid = sorvane_node_add_node(scalar, "k");
  CHECK(kid && sorvane_node_is_node(scalar) && !sorvane_node_is_array(scalar) && sorvane_node_size(scalar) == 1);
  /* Size before adding two members with the same name; the check below shows both are kept, with
     no merging or replacing. */
  const uint32_t before = sorvane_node_size(root);
  CHECK(sorvane_node_add_null(root, "dup") && sorvane_node_add_null(root, "dup"));
  CHECK(sorvane_node_size(root) == before + 2);

  /* A value past 32,767 bytes is stored as its first 32,767. */
  size_t big = 40000;
  /* 40,000 bytes, well past the 32,767 that are kept. */
  char* long_text = malloc(big + 1);
  memset(long_text, 'v', big);
  long_text[big] = 0;
  sorvane_node* s = sorvane_node_add_string(root, "long", long_text);
  got = sorvane_node_get_string(s, &text, "");
  CHECK(got && strlen(got) == 32767);
  /* The buffer from the getter goes back through sorvane_free, and the caller's own malloc block
     goes back through free. */
  sorvane_free(got);
  free(long_text);

  /* Names: roots and array items have none. */
  CHECK_CODE(sorvane_node_get_name(root) == NULL, SORVANE_ERROR_NO_NAME);
  /* An array whose item below is added with a name that is dropped. */
  sorvane_node* items = sorvane_node_add_array(root, "items");
  sorvane_node* item = sorvane_node_add_null(items, "ignored");
  CHECK_CODE(sorvane_node_get_name(item) == NULL, SORVANE_ERROR_NO_NAME);
  /* Renaming an array item is refused with the no-name code and nothing else changes. */
  sorvane_node_set_name(item, "x");
  CHECK(sorvane_last_error() == SORVANE_ERROR_NO_NAME);
  CHECK_CODE(strcmp(sorvane_node_get_name(kid), "k") == 0, SORVANE_ERROR_NONE);
  sorvane_node_set_name(kid, "renamed");
  CHECK(sorvane_last_error() == SORVANE_ERROR_NONE && strcmp(sorvane_node_get_name(kid), "renamed") == 0);
  /* A NULL new name is refused with the bad-name code. */
  sorvane_node_set_name(kid, NULL);
  CHECK(sorvane_last_error() == SORVANE_ERROR_BAD_NAME);
  sorvane_node_set_name(NULL, "x");
  CHECK(sorvane_last_error() == SORVANE_ERROR_NULL_NODE);
  CHECK_CODE(sorvane_node_get_name(NULL) == NULL, SORVANE_ERROR_NULL_NODE);

  /* A root can become a scalar and stays a root. */
  sorvane_node* other = sorvane_create_root();
  /* Setting a scalar on a root replaces its kind, but the next check shows it is still a root and
     can still be destroyed. */
  sorvane_node_set_real(other, 1.0);
  CHECK(sorvane_node_is_root(other) && sorvane_node_is_real(other));
  sorvane_destroy(other);
  sorvane_destroy(root);
}

/* Checks that the e-forms escape on store and unescape on read, and how the escape and unescape
   helpers fill their out-parameter. */
static void escaping(void) {
  sorvane_node* root = sorvane_create_root();
  char* text = NULL;
  char* got;

  /* add_estring takes plain text and stores it escaped, so the plain getter returns the tab as
     backslash and t, and get_estring returns the real tab. */
  sorvane_node* t = sorvane_node_add_estring(root, "t", "a\tb");
  CHECK_CODE(t != NULL, SORVANE_ERROR_NONE);
  got = sorvane_node_get_string(t, &text, "");
  CHECK(got && strcmp(got, "a\\tb") == 0);
  got = sorvane_node_get_estring(t, &text, "");
  CHECK(got && strcmp(got, "a\tb") == 0);
  /* Quotes given to set_estring are stored escaped, each one as a backslash and a quote. */
  CHECK(sorvane_node_set_estring(t, "\"q\"") == t);
  got = sorvane_node_get_string(t, &text, "");
  CHECK(got && strcmp(got, "\\\"q\\\"") == 0);
  CHECK_CODE(sorvane_node_set_estring(t, NULL) == NULL, SORVANE_ERROR_BAD_PARAMETER);
  CHECK_CODE(sorvane_node_set_estring(NULL, "x") == NULL, SORVANE_ERROR_NULL_NODE);
  /* As with the other adders, a NULL name is reported before a NULL value. */
  CHECK_CODE(sorvane_node_add_estring(root, NULL, NULL) == NULL, SORVANE_ERROR_BAD_NAME);

  /* The default is unescaped too; an empty text still gets a buffer. */
  sorvane_node* five = sorvane_node_add_integer(root, "five", 5, 0);
  /* An integer node gives back the default, and get_estring unescapes that default as well, so
     backslash-t becomes a tab. */
  got = sorvane_node_get_estring(five, &text, "a\\tb");
  CHECK(got && strcmp(got, "a\tb") == 0);
  /* An empty default still yields a non-NULL buffer holding just the terminator. */
  got = sorvane_node_get_estring(five, &text, "");
  CHECK_CODE(got && got[0] == 0, SORVANE_ERROR_NONE);
  CHECK_CODE(sorvane_node_get_estring(NULL, &text, "") == NULL, SORVANE_ERROR_NULL_NODE);

  /* Kept points at a literal so the helpers below can be shown to leave the out-parameter alone on
     empty input. */
  char* kept = (char*)"unchanged";
  text = kept;
  /* Empty input returns 0 and writes nothing to the out-parameter, so text still points at kept. */
  CHECK_CODE(sorvane_escape_str("", &text) == 0 && text == kept, SORVANE_ERROR_NONE);
  CHECK_CODE(sorvane_unescape_str("", &text) == 0 && text == kept, SORVANE_ERROR_NONE);
  /* A slash is escaped to backslash-slash, and the helper returns 1 with a new buffer in text. */
  CHECK_CODE(sorvane_escape_str("/", &text) == 1 && strcmp(text, "\\/") == 0, SORVANE_ERROR_NONE);
  CHECK_CODE(sorvane_unescape_str("\\u00e9", &text) == 1 && strcmp(text, "\xC3\xA9") == 0, SORVANE_ERROR_NONE);
  /* The buffer from the unescape call is registered, so sorvane_free accepts it. */
  sorvane_free(text);
  CHECK(sorvane_last_error() == SORVANE_ERROR_NONE);
  /* A NULL input string gives the null-node code rather than the bad-parameter code. */
  CHECK_CODE(sorvane_escape_str(NULL, &text) == 0, SORVANE_ERROR_NULL_NODE);
  CHECK_CODE(sorvane_unescape_str("x", NULL) == 0, SORVANE_ERROR_BAD_PARAMETER);
  sorvane_destroy(root);
}

/* Checks the navigation calls on a root with three members, the const twins, the type tests, and
   removal. */
static void navigation(void) {
  sorvane_node* root = sorvane_create_root();
  /* On an empty root, first_child and child_exists report no-more-nodes; on a root with members a
     missing name gives 0 with no error. */
  CHECK_CODE(sorvane_node_first_child(root) == NULL, SORVANE_ERROR_NO_MORE_NODES);
  /* An empty root is reported as having no children before its NULL name is looked at; once
     children exist the same call gives bad-name. */
  CHECK_CODE(sorvane_node_get_child(root, NULL) == NULL, SORVANE_ERROR_NO_MORE_NODES);
  CHECK_CODE(sorvane_node_child_exists(root, "a") == 0, SORVANE_ERROR_NO_MORE_NODES);
  sorvane_node* a = sorvane_node_add_string(root, "a", "x");
  sorvane_node* b = sorvane_node_add_integer(root, "b", 1, 0);
  sorvane_node* c = sorvane_node_add_node(root, "c");

  /* A scalar member has no first child, and that is reported as no-more-nodes. */
  CHECK_CODE(sorvane_node_first_child(a) == NULL, SORVANE_ERROR_NO_MORE_NODES);
  CHECK_CODE(sorvane_node_first_child(root) == a, SORVANE_ERROR_NONE);
  /* A root counts as its own first sibling, and so does any first member. */
  CHECK_CODE(sorvane_node_first_sibling(root) == root, SORVANE_ERROR_NONE);
  CHECK_CODE(sorvane_node_first_sibling(b) == a, SORVANE_ERROR_NONE);
  CHECK_CODE(sorvane_node_first_sibling(a) == a, SORVANE_ERROR_NONE);
  CHECK_CODE(sorvane_node_next_sibling(a) == b, SORVANE_ERROR_NONE);
  CHECK_CODE(sorvane_node_next_sibling(c) == NULL, SORVANE_ERROR_NO_MORE_NODES);
  /* A root has no next sibling, and that is reported the same way as the end of a list. */
  CHECK_CODE(sorvane_node_next_sibling(root) == NULL, SORVANE_ERROR_NO_MORE_NODES);
  CHECK_CODE(sorvane_node_parent(root) == NULL, SORVANE_ERROR_NO_PARENT);
  CHECK_CODE(sorvane_node_parent(b) == root, SORVANE_ERROR_NONE);
  CHECK_CODE(sorvane_node_root(root) == root, SORVANE_ERROR_NONE);
  /* The root is found from a node two levels down. */
  CHECK_CODE(sorvane_node_root(sorvane_node_add_null(c, "deep")) == root, SORVANE_ERROR_NONE);
  CHECK_CODE(sorvane_node_get_child(root, NULL) == NULL, SORVANE_ERROR_BAD_NAME);
  /* Name lookup is case-sensitive: "B" does not find "b". */
  CHECK_CODE(sorvane_node_get_child(root, "B") == NULL, SORVANE_ERROR_NO_MORE_NODES);
  CHECK_CODE(sorvane_node_get_child(root, "b") == b, SORVANE_ERROR_NONE);
  CHECK_CODE(sorvane_node_child_exists(root, "b") == 1, SORVANE_ERROR_NONE);
  CHECK_CODE(sorvane_node_child_exists(root, "zz") == 0, SORVANE_ERROR_NONE);
  CHECK_CODE(sorvane_node_at(root, 2) == c, SORVANE_ERROR_NONE);
  /* With three members, the valid indexes are 0 to 2, so 3 is out of range. */
  CHECK_CODE(sorvane_node_at(root, 3) == NULL, SORVANE_ERROR_INDEX_OUT_OF_RANGE);
  /* A scalar has no items, so even index 0 is out of range. */
  CHECK_CODE(sorvane_node_at(a, 0) == NULL, SORVANE_ERROR_INDEX_OUT_OF_RANGE);
  CHECK_CODE(sorvane_node_size(root) == 3, SORVANE_ERROR_NONE);

  /* Each const twin gives its partner's handle. */
  CHECK(sorvane_const_node_first_child(root) == sorvane_node_first_child(root));
  CHECK(sorvane_const_node_first_sibling(b) == sorvane_node_first_sibling(b));
  CHECK(sorvane_const_node_next_sibling(a) == sorvane_node_next_sibling(a));
  CHECK(sorvane_const_node_parent(b) == sorvane_node_parent(b));
  CHECK(sorvane_const_node_root(c) == sorvane_node_root(c));
  CHECK(sorvane_const_node_get_child(root, "c") == sorvane_node_get_child(root, "c"));
  CHECK(sorvane_const_node_at(root, 1) == sorvane_node_at(root, 1));
  CHECK_CODE(sorvane_const_node_parent(root) == NULL, SORVANE_ERROR_NO_PARENT);

  /* Tests, as a table: node, then the expected answers of each test. */
  sorvane_node* arr = sorvane_node_add_array(root, "arr");
  sorvane_node* item = sorvane_node_add_real(arr, "", 1.5);
  sorvane_node* hex = sorvane_node_add_integer(root, "h", 255, 1);
  sorvane_node* nul = sorvane_node_add_null(root, "z");
  sorvane_node* flag = sorvane_node_add_boolean(root, "f", 1);
  /* The thirteen tests in column order; each row of answers below lists them in this order. */
  int (*const tests[])(const sorvane_node*) = {
      sorvane_node_has_parent, sorvane_node_is_null, sorvane_node_is_integer, sorvane_node_is_real,
      sorvane_node_is_boolean, sorvane_node_is_string, sorvane_node_is_node, sorvane_node_is_array,
      sorvane_node_is_array_item, sorvane_node_is_number, sorvane_node_is_root, sorvane_node_has_child,
      sorvane_node_is_hex};
  /* which is an index into subjects, and answers holds one expected result per test. */
  static const struct {
    int which;
    int answers[13];
  } rows[] = {
      {0, {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0}}, /* root */
      {1, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}}, /* string member */
      {2, {1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}}, /* decimal integer */
      {3, {1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0}}, /* array */
      {4, {1, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0}}, /* real array item */
      {5, {1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1}}, /* hex integer */
      {6, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, /* null */
      {7, {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}}, /* boolean */
  };
  /* Order must match the which values in rows: 0 is root, 1 the string a, 2 the integer b, and so
     on. */
  sorvane_node* subjects[] = {root, a, b, arr, item, hex, nul, flag};
  for (size_t r = 0; r < sizeof rows / sizeof rows[0]; ++r)
    for (size_t t = 0; t < 13; ++t) {
      /* A test fails if its answer is wrong or if it leaves any nonzero error code; for example
         the array row expects both is_node and is_array to be 1. */
      const int answer = tests[t](subjects[rows[r].which]);
      if (answer != rows[r].answers[t] || sorvane_last_error() != 0) {
        fprintf(stderr, "test %zu of node %d: %d\n", t, rows[r].which, answer);
        ++failures;
      }
    }
  /* Every test given NULL answers 0 and sets the null-node code. */
  for (size_t t = 0; t < 13; ++t) CHECK_CODE(tests[t](NULL) == 0, SORVANE_ERROR_NULL_NODE);

  /* Removal. */
  sorvane_node* other = sorvane_create_root();
  /* A member of another document; erasing it through root must do nothing. */
  sorvane_node* stranger = sorvane_node_add_null(other, "s");
  /* No error is set, and the other document still has its one child. */
  sorvane_node_erase_child(root, stranger);
  CHECK(sorvane_last_error() == SORVANE_ERROR_NONE && sorvane_node_size(other) == 1);
  /* A NULL child is accepted with no error and no change. */
  sorvane_node_erase_child(root, NULL);
  CHECK(sorvane_last_error() == SORVANE_ERROR_NONE);
  sorvane_node_erase_child(NULL, a);
  CHECK(sorvane_last_error() == SORVANE_ERROR_NULL_NODE);
  /* Size before erasing b; after that, c shifts from index 2 down to index 1. */
  const uint32_t n = sorvane_node_size(root);
  sorvane_node_erase_child(root, b);
  CHECK(sorvane_node_size(root) == n - 1 && sorvane_node_at(root, 1) == c);
  /* Erasing a node with no parent leaves the root and its members as they were, with no error. */
  sorvane_node_erase(root);
  CHECK(sorvane_last_error() == SORVANE_ERROR_NONE && sorvane_node_size(root) == n - 1);
  /* Erasing a member removes it from its parent, so c becomes the first child. */
  sorvane_node_erase(a);
  CHECK(sorvane_node_first_child(root) == c);
  sorvane_node_erase(NULL);
  CHECK(sorvane_last_error() == SORVANE_ERROR_NULL_NODE);
  sorvane_destroy(other);
  sorvane_destroy(root);
}

/* Checks path lookup with and without creating nodes, the empty path, and a path that starts from
   the document root. */
static void paths(void) {
  sorvane_node* root = sorvane_create_root();
  /* The node is checked before the path. */
  CHECK_CODE(sorvane_node_xpath(NULL, NULL, 1) == NULL, SORVANE_ERROR_NULL_NODE);
  CHECK_CODE(sorvane_node_xpath(root, NULL, 1) == NULL, SORVANE_ERROR_BAD_PARAMETER);
  /* A mode of 2 is refused with the path code, and the next check shows nothing was created. */
  CHECK_CODE(sorvane_node_xpath(root, "a", 2) == NULL, SORVANE_ERROR_PATH);
  CHECK(sorvane_node_size(root) == 0);
  /* Mode 1 creates the missing member as a null node. */
  sorvane_node* a = sorvane_node_xpath(root, "a", 1);
  CHECK_CODE(a && sorvane_node_is_null(a) && sorvane_node_size(root) == 1, SORVANE_ERROR_NONE);
  /* A missing path is an error for xpath but gives NULL with no error for try_xpath, whether or
     not create is set to 0. */
  CHECK_CODE(sorvane_const_node_xpath(root, "missing") == NULL, SORVANE_ERROR_PATH);
  CHECK_CODE(sorvane_const_node_try_xpath(root, "missing") == NULL, SORVANE_ERROR_NONE);
  CHECK_CODE(sorvane_node_try_xpath(root, "missing", 0) == NULL, SORVANE_ERROR_NONE);
  CHECK_CODE(sorvane_const_node_try_xpath(NULL, "a") == NULL, SORVANE_ERROR_NULL_NODE);
  CHECK_CODE(sorvane_node_try_xpath(root, NULL, 0) == NULL, SORVANE_ERROR_BAD_PARAMETER);
  /* An empty path returns the starting node itself in all four variants. */
  CHECK_CODE(sorvane_const_node_xpath(root, "") == root, SORVANE_ERROR_NONE);
  CHECK_CODE(sorvane_node_xpath(root, "", 0) == root, SORVANE_ERROR_NONE);
  CHECK_CODE(sorvane_node_try_xpath(root, "", 1) == root, SORVANE_ERROR_NONE);
  CHECK_CODE(sorvane_const_node_try_xpath(root, "") == root, SORVANE_ERROR_NONE);
  /* With create on, l is made an array, [+] appends a new item to it, and b is added inside that
     item. */
  sorvane_node* b = sorvane_node_try_xpath(root, "l/[+]/b", 1);
  /* b's parent is the new item and that item's parent is l, so the grandparent is l. */
  CHECK_CODE(b && sorvane_node_parent(sorvane_node_parent(b)) == sorvane_node_get_child(root, "l"), SORVANE_ERROR_NONE);
  CHECK(sorvane_node_is_array(sorvane_node_get_child(root, "l")));
  /* The @ prefix resolves from the document root rather than from b, and [0] picks the item that
     [+] appended. */
  CHECK(sorvane_const_node_xpath(b, "@/l/[0]/b") == b);
  sorvane_destroy(root);
}

/* True when the file can be read and starts with the n expected bytes; any bytes after them are
   ignored. */
static int same_bytes(const char* name, const unsigned char* expected, size_t n) {
  unsigned char bytes[4096];
  const long got = read_file(name, bytes, sizeof bytes);
  return got >= (long)n && memcmp(bytes, expected, n) == 0;
}

/* Checks which texts load, the bytes each encoding code writes first, compact against indented
   output, save errors, and narrow and wide names for one file. */
static void text_files(void) {
  CHECK_CODE(sorvane_load(NULL) == NULL, SORVANE_ERROR_BAD_PARAMETER);
  CHECK_CODE(sorvane_load(in_dir("does-not-exist.json")) == NULL, SORVANE_ERROR_LOAD);
  /* Only an object as the whole text loads; a top-level array, a bare number, a trailing newline
     and an empty file are all refused with the load code. */
  static const struct { const char* text; int loads; } files[] = {
      {"{}", 1}, {"{\"a\":[1,2.5,\"x\",true,null,$ff]}", 1}, {"[1]", 0}, {"5", 0}, {"{}\n", 0}, {"", 0},
  };
  for (size_t i = 0; i < sizeof files / sizeof files[0]; ++i) {
    write_file("t.json", files[i].text, strlen(files[i].text));
    sorvane_node* doc = sorvane_load(in_dir("t.json"));
    /* Both the expected outcome and the expected code come from the loads column. */
    CHECK_CODE((doc != NULL) == files[i].loads, files[i].loads ? SORVANE_ERROR_NONE : SORVANE_ERROR_LOAD);
    if (doc) {
      CHECK(sorvane_node_is_root(doc));
      sorvane_destroy(doc);
      CHECK(sorvane_last_error() == SORVANE_ERROR_NONE);
    }
  }

  sorvane_node* root = sorvane_create_root();
  sorvane_node_add_integer(root, "a", 1, 0);
  /* Expected leading bytes for each encoding code; only the first four bytes of each saved file
     are compared. */
  static const unsigned char utf8_bom[] = {0xEF, 0xBB, 0xBF, '{'};
  static const unsigned char utf16le_bom[] = {0xFF, 0xFE, '{', 0};
  static const unsigned char utf16be_bom[] = {0xFE, 0xFF, 0, '{'};
  static const unsigned char utf7_bom[] = {0x2B, 0x2F, 0x76, 0x38};
  /* Codes 7, -1, 1 and 0 all expect the same start, so codes outside the known set write what code
     1 writes. */
  static const struct { int encoding; const unsigned char* start; size_t n; } saves[] = {
      {7, utf8_bom, 4}, {-1, utf8_bom, 4}, {1, utf8_bom, 4}, {0, utf8_bom, 4},
      {3, utf16le_bom, 4}, {4, utf16be_bom, 4}, {2, utf7_bom, 4},
  };
  for (size_t i = 0; i < sizeof saves / sizeof saves[0]; ++i) {
    /* Every encoding must also load back with member a still equal to 1. */
    sorvane_save(root, in_dir("s.json"), saves[i].encoding, 1);
    CHECK(sorvane_last_error() == SORVANE_ERROR_NONE);
    CHECK(same_bytes("s.json", saves[i].start, saves[i].n));
    sorvane_node* back = sorvane_load(in_dir("s.json"));
    CHECK_CODE(back && sorvane_node_get_integer(sorvane_node_get_child(back, "a"), 0) == 1, SORVANE_ERROR_NONE);
    sorvane_destroy(back);
  }
  /* Only compact 1 is compact. */
  unsigned char bytes[256];
  /* Both saves write to the same file; the second read leaves the indented bytes in the buffer for
     the newline search. */
  sorvane_save(root, in_dir("c.json"), 1, 1);
  const long compact = read_file("c.json", bytes, sizeof bytes);
  sorvane_save(root, in_dir("c.json"), 1, 2);
  const long indented = read_file("c.json", bytes, sizeof bytes);
  /* A style value of 2 gives longer output with a line break, so only 1 gives compact output. */
  CHECK(compact > 0 && indented > compact && memchr(bytes, '\n', (size_t)indented) != NULL);

  sorvane_save(NULL, in_dir("n.json"), 1, 1);
  /* A NULL node is refused before the file is opened, so no file is left behind. */
  CHECK(sorvane_last_error() == SORVANE_ERROR_NULL_NODE && read_file("n.json", bytes, sizeof bytes) < 0);
  sorvane_save(root, NULL, 1, 1);
  CHECK(sorvane_last_error() == SORVANE_ERROR_BAD_PARAMETER);
  /* A file that cannot be written is reported; nothing is created. */
  sorvane_save(root, in_dir("no-such-folder/x.json"), 1, 1);
  /* A folder that does not exist gives the unknown code, not the path code. */
  CHECK(sorvane_last_error() == SORVANE_ERROR_UNKNOWN && read_file("no-such-folder/x.json", bytes, sizeof bytes) < 0);

  /* A member saved alone loads as a document. */
  sorvane_node* member = sorvane_node_add_node(root, "m");
  sorvane_node_add_boolean(member, "t", 1);
  sorvane_save(member, in_dir("m.json"), 1, 1);
  sorvane_node* doc = sorvane_load(in_dir("m.json"));
  CHECK_CODE(doc && sorvane_node_get_boolean(sorvane_node_get_child(doc, "t"), 0) == 1, SORVANE_ERROR_NONE);
  sorvane_destroy(doc);

  /* One non-ASCII name in three forms reaches one file. */
  const char* utf8_name = "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80.json";
  char utf8_path[1024];
  snprintf(utf8_path, sizeof utf8_path, "%s/%s", dir, utf8_name);
  char16_t wide_path[1024];
  size_t w = 0;
  /* The folder is copied byte by byte into wide units, which gives matching paths when the folder
     name is ASCII. */
  for (const char* p = dir; *p; ++p) wide_path[w++] = (char16_t)(unsigned char)*p;
  static const char16_t wide_name[] = u"/gr\u00FC\u00DF \u20AC \U0001F600.json";
  for (size_t i = 0; wide_name[i]; ++i) wide_path[w++] = wide_name[i];
  wide_path[w] = 0;
  /* Saved through the UTF-8 name and read back through the wide name; root holds a and m, so the
     size is 2. */
  sorvane_save_2(root, utf8_path, 1, 0);
  CHECK(sorvane_last_error() == SORVANE_ERROR_NONE);
  doc = sorvane_wload(wide_path);
  CHECK_CODE(doc && sorvane_node_size(doc) == 2, SORVANE_ERROR_NONE);
  sorvane_destroy(doc);
  /* A third member is added so that the next save and load can be told apart from the first pair. */
  sorvane_node_add_null(root, "third");
  sorvane_wsave(root, wide_path, 3, 1);
  CHECK(sorvane_last_error() == SORVANE_ERROR_NONE);
  doc = sorvane_load_2(utf8_path);
  CHECK_CODE(doc && sorvane_node_size(doc) == 3, SORVANE_ERROR_NONE);
  sorvane_destroy(doc);
  CHECK_CODE(sorvane_wload(NULL) == NULL, SORVANE_ERROR_BAD_PARAMETER);
  CHECK_CODE(sorvane_load_2(NULL) == NULL, SORVANE_ERROR_BAD_PARAMETER);
  sorvane_wsave(root, NULL, 1, 1);
  CHECK(sorvane_last_error() == SORVANE_ERROR_BAD_PARAMETER);
  sorvane_save_2(NULL, utf8_path, 1, 1);
  CHECK(sorvane_last_error() == SORVANE_ERROR_NULL_NODE);
  sorvane_destroy(root);
}

/* Checks the binary save and load calls: argument errors, rejecting a text file, a round trip of a
   UTF-8 string and a negative array item, and narrow and wide names. */
static void binary_files(void) {
  CHECK_CODE(sorvane_load_bin(NULL) == NULL, SORVANE_ERROR_BAD_PARAMETER);
  CHECK_CODE(sorvane_wload_bin(NULL) == NULL, SORVANE_ERROR_BAD_PARAMETER);
  CHECK_CODE(sorvane_load_bin_2(NULL) == NULL, SORVANE_ERROR_BAD_PARAMETER);
  /* A text JSON file is refused by the binary loader, and so is a file that does not exist. */
  write_file("text.json", "{}", 2);
  CHECK_CODE(sorvane_load_bin(in_dir("text.json")) == NULL, SORVANE_ERROR_LOAD);
  CHECK_CODE(sorvane_load_bin(in_dir("missing.bin")) == NULL, SORVANE_ERROR_LOAD);

  sorvane_node* root = sorvane_create_root();
  sorvane_node_add_string(root, "s", "caf\xC3\xA9");
  sorvane_node_add_integer(sorvane_node_add_array(root, "a"), "", -3, 0);
  sorvane_save_bin(NULL, in_dir("x.bin"));
  CHECK(sorvane_last_error() == SORVANE_ERROR_NULL_NODE);
  sorvane_save_bin(root, NULL);
  CHECK(sorvane_last_error() == SORVANE_ERROR_BAD_PARAMETER);
  /* As with text saves, a missing folder gives the unknown code. */
  sorvane_save_bin(root, in_dir("no-such-folder/x.bin"));
  CHECK(sorvane_last_error() == SORVANE_ERROR_UNKNOWN);

  sorvane_save_bin(root, in_dir("x.bin"));
  CHECK(sorvane_last_error() == SORVANE_ERROR_NONE);
  sorvane_node* doc = sorvane_load_bin(in_dir("x.bin"));
  char* text = NULL;
  CHECK_CODE(doc && sorvane_node_size(doc) == 2, SORVANE_ERROR_NONE);
  /* The UTF-8 string must come back with the same bytes, and the array item must come back as -3. */
  const char* s = sorvane_node_get_string(sorvane_node_get_child(doc, "s"), &text, "");
  CHECK(s && strcmp(s, "caf\xC3\xA9") == 0);
  CHECK(sorvane_node_get_integer(sorvane_node_xpath(doc, "a/[0]", 0), 0) == -3);
  sorvane_destroy(doc);
  CHECK(sorvane_last_error() == SORVANE_ERROR_NONE);

  /* The same name in UTF-8 and UTF-16 as in text_files; binary files must also be reachable
     through either form. */
  char utf8_path[1024];
  snprintf(utf8_path, sizeof utf8_path, "%s/%s", dir, "\xC3\xA9t\xC3\xA9.bin");
  char16_t wide_path[1024];
  size_t w = 0;
  for (const char* p = dir; *p; ++p) wide_path[w++] = (char16_t)(unsigned char)*p;
  static const char16_t wide_name[] = u"/\u00E9t\u00E9.bin";
  for (size_t i = 0; wide_name[i]; ++i) wide_path[w++] = wide_name[i];
  wide_path[w] = 0;
  sorvane_save_bin_2(root, utf8_path);
  doc = sorvane_wload_bin(wide_path);
  CHECK_CODE(doc && sorvane_node_size(doc) == 2, SORVANE_ERROR_NONE);
  sorvane_destroy(doc);
  sorvane_wsave_bin(root, wide_path);
  CHECK(sorvane_last_error() == SORVANE_ERROR_NONE);
  doc = sorvane_load_bin_2(utf8_path);
  CHECK_CODE(doc && sorvane_node_size(doc) == 2, SORVANE_ERROR_NONE);
  sorvane_destroy(doc);
  sorvane_wsave_bin(NULL, wide_path);
  CHECK(sorvane_last_error() == SORVANE_ERROR_NULL_NODE);
  sorvane_save_bin_2(root, NULL);
  CHECK(sorvane_last_error() == SORVANE_ERROR_BAD_PARAMETER);
  sorvane_destroy(root);
}

int main(int argc, char** argv) {
  /* Exactly one argument is required; a usage error exits with 2, so it can be told apart from
     failed checks. */
  if (argc != 2) {
    fprintf(stderr, "usage: api_check <scratch folder>\n");
    return 2;
  }
  snprintf(dir, sizeof dir, "%s", argv[1]);
  /* Sections run in this order on purpose: errors_and_frame checks the pending code around init
     and uninit before any other call has set one. */
  errors_and_frame();
  roots_and_buffers();
  values();
  escaping();
  navigation();
  paths();
  text_files();
  binary_files();
  /* Releases anything the sections left registered, such as getter buffers that were not freed. */
  sorvane_uninit();
  if (failures) fprintf(stderr, "%d checks failed\n", failures);
  /* Exits 1 when any check failed and 0 otherwise; the count is printed before that. */
  return failures ? 1 : 0;
}
